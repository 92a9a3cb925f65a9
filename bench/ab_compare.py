#!/usr/bin/env python3
"""Two commands timed in turns, A B A B, on one machine in one run.

  bench/ab_compare.py [--runs N] [--callgrind] [--seconds S[,SB]] -- A... ::: B...

Each command runs N times (default 5), A and B taking turns, so that the
machine's load falls on both alike. Per command it prints the median and the
best of its wall time and processor time (user + system, all threads) and its
context switches, and at the end B's figures as a ratio of A's. With --seconds
the processor time is also given per second of what the command makes (S
seconds of sound, say; SB for B when it makes another length), and compared
so. With --callgrind each command runs once more under
valgrind's callgrind, and its instruction count (all threads) is compared as
well: a figure the machine's load does not move.

In a command, {scratch} is replaced by a folder of its own, emptied before
every run, for the files it writes. Standard output and error go nowhere.

Examples (velkor-before is the build before a change):
  bench/ab_compare.py -- velkor-before --headless --png {scratch}/f ::: build/app/velkor --headless --png {scratch}/f
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def split_commands(words):
    if ":::" not in words:
        sys.exit("ab_compare.py: give two commands apart by ::: (try --help)")
    at = words.index(":::")
    first, second = words[:at], words[at + 1:]
    if not first or not second:
        sys.exit("ab_compare.py: both commands must be given")
    return first, second


def expand(command, scratch):
    return [word.replace("{scratch}", scratch) for word in command]


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def run_once(command, scratch):
    """Wall seconds, processor seconds and context switches of one run."""
    fresh(scratch)
    start = time.perf_counter()
    with open(os.devnull, "wb") as nowhere:
        process = subprocess.Popen(expand(command, scratch), stdout=nowhere, stderr=nowhere)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"ab_compare.py: {' '.join(command)} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_nvcsw + usage.ru_nivcsw


def instructions(command, scratch):
    """The instructions callgrind counts in every thread of one run."""
    fresh(scratch)
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + expand(command, scratch),
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    if result.returncode != 0 or not found:
        sys.exit(f"ab_compare.py: callgrind could not run {' '.join(command)}:\n{result.stderr[-2000:]}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--callgrind", action="store_true")
    parser.add_argument("--seconds", help="seconds of output each command makes: S, or S,SB for A and B")
    parser.add_argument("commands", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    words = options.commands[1:] if options.commands[:1] == ["--"] else options.commands
    commands = split_commands(words)
    if options.runs < 1:
        sys.exit("ab_compare.py: --runs wants a positive number")
    seconds = None
    if options.seconds:
        try:
            seconds = [float(value) for value in options.seconds.split(",")]
        except ValueError:
            seconds = []
        if len(seconds) == 1:
            seconds *= 2
        if len(seconds) != 2 or min(seconds) <= 0:
            sys.exit("ab_compare.py: --seconds wants S or S,SB, positive numbers of seconds")
    if options.callgrind and not shutil.which("valgrind"):
        sys.exit("ab_compare.py: --callgrind needs valgrind")

    with tempfile.TemporaryDirectory() as work:
        scratch = [os.path.join(work, name) for name in ("a", "b")]
        figures = [[], []]
        for _ in range(options.runs):
            for which in (0, 1):
                figures[which].append(run_once(commands[which], scratch[which]))
        counts = [instructions(commands[which], scratch[which]) for which in (0, 1)] if options.callgrind else None

    print(f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; {options.runs} runs each, in turns")
    summary = []
    for which, name in ((0, "A"), (1, "B")):
        walls, cpus, switches = zip(*figures[which])
        line = {
            "wall": statistics.median(walls),
            "cpu": statistics.median(cpus),
            "best wall": min(walls),
            "best cpu": min(cpus),
            "switches": statistics.median(switches),
        }
        if seconds:
            line["processor per second made"] = line["cpu"] / seconds[which]
        if counts:
            line["instructions"] = counts[which]
        summary.append(line)
        print(f"{name}: {' '.join(commands[which])}")
        text = (f"   wall {line['wall']:.3f} s (best {line['best wall']:.3f}), "
                f"processor {line['cpu']:.3f} s (best {line['best cpu']:.3f}), "
                f"{line['switches']:.0f} context switches")
        if seconds:
            text += f", {1000 * line['processor per second made']:.2f} ms processor per second made"
        if counts:
            text += f", {counts[which]:,} instructions"
        print(text)
    print("B / A:", ", ".join(f"{key} {summary[1][key] / summary[0][key]:.3f}"
                              for key in summary[0] if summary[0][key]))


if __name__ == "__main__":
    main()
