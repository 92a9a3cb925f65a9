#!/usr/bin/env python3
"""Each mode of velkor against its floor: the cheapest program that does only
the work the mode cannot avoid, on the same frames, sizes, encoder settings,
emulator and rate.

  bench/floors/floors.py [--build DIR] [--rounds N] [--modes M,M...] [--display :N]

Modes (all unless --modes names some):
  sound         --wav of the whole show   / the emulator alone on its register writes
  png           --png of frames 1-1000    / libpng alone on their indices and palettes
  film          --record of frames 1-700  / ffmpeg alone on the same raw frames and sound,
                                            with the same command line
  window        the short show, sharp     / a small SDL program that puts the same
                                            pictures' changed rows and plays the same sound
  window-crt    the same with --crt       / the same floor with the CRT look's pictures,
                                            and the sharp window's floor
  window-nuked  the sharp window, Nuked   / the floor with Nuked

Each floor is first checked to do the same work: the same WAV data, PNG
files and film byte for byte, and the window floor's sound the same sample
for sample as velkor's live sound, over as many frames as velkor presents.
Then N rounds (default 5) in turns, A B A B, each the processor time of all
threads and children: velkor's whole process against the floor's work
(floors print their own time from their work loaded to the end; ffmpeg's is
its whole process). Printed: velkor / floor per round as min, median, max,
and each side's median.

The window modes run on the display given, or on an Xvfb of their own, with
SDL's dummy sound driver, drawing on the processor as on any display with
OpenGL in software only. The page's floor is bench/web/web_bench.py's.
"""

import argparse
import filecmp
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

WHOLE_SHOW = "4043:space,4183:enter,4323:enter,4463:enter"
SHORT_SHOW = "700:space,800:enter,900:enter,1000:enter"
PNG_FRAMES = 1000
FILM_FRAMES = 700
WINDOW_SIZE = "960x720"
MODES = ("sound", "png", "film", "window", "window-crt", "window-nuked")


def fail(message):
    sys.exit(f"floors.py: {message}")


def placer(fds):
    """What puts descriptors at the numbers a command expects, in the child."""
    if not fds:
        return None

    def place():
        moved = {target: os.dup(source) for target, source in fds.items()}
        for target, source in moved.items():
            os.dup2(source, target)  # inheritable
            os.close(source)
    return place


def run(command, *, env=None, fds=None, capture=False):
    """Runs a command of the preparation; its standard output and error."""
    result = subprocess.run(command, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, preexec_fn=placer(fds),
                            close_fds=not fds)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed:\n{result.stderr.decode(errors='replace')[-2000:]}")
    return (result.stdout or b"").decode(errors="replace"), result.stderr.decode(errors="replace")


def timed(command, *, env=None, fds=None):
    """Processor seconds of a run: the floor's own word where it gives one, else the process's."""
    with open(os.devnull, "wb") as nowhere:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=nowhere, env=env,
                                   preexec_fn=placer(fds), close_fds=not fds)
        said = process.stdout.read().decode(errors="replace")
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        fail(f"{' '.join(command)} failed with status {status}")
    own = re.search(r"^cpu ([0-9.]+)$", said, re.M)
    return float(own.group(1)) if own else usage.ru_utime + usage.ru_stime


def wav_data(path):
    with open(path, "rb") as wav:
        riff = wav.read()
    at = 12
    while at + 8 <= len(riff):
        name, size = struct.unpack_from("<4sI", riff, at)
        if name == b"data":
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fail(f"{path}: no data chunk")


class Mode:
    """A pair of commands, checked once, then timed in turns."""

    def __init__(self, name, velkor, floors, env=None):
        self.name = name
        self.velkor = velkor  # a function of the round's scratch folder: (command, descriptors)
        self.floors = floors  # [(label, function of scratch: (command, descriptors))]
        self.env = env


def prepare(options, work):
    build = options.build
    velkor = os.path.abspath(os.path.join(build, "app", "velkor"))
    make_work = os.path.abspath(os.path.join(build, "bench", "velkor_floor_work"))
    floor = os.path.abspath(os.path.join(build, "bench", "velkor_floor"))
    for program in (velkor, make_work, floor):
        if not os.access(program, os.X_OK):
            fail(f"no {program}; build first (cmake --build {build})")
    modes = []
    window_env = None
    if any(name.startswith("window") for name in options.modes):
        window_env = dict(os.environ, DISPLAY=options.display, SDL_AUDIODRIVER="dummy")

    def scratch(name):
        folder = os.path.join(work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        return folder

    for name in options.modes:
        print(f"{name}: making the floor's work and checking it", flush=True)
        if name == "sound":
            work_file = os.path.join(work, "sound.work")
            run([make_work, "sound", WHOLE_SHOW, work_file], capture=True)
            velkor_command = [velkor, "--headless", "--quiet", "--keys", WHOLE_SHOW, "--wav"]
            a = os.path.join(scratch("check"), "velkor.wav")
            b = os.path.join(work, "check", "floor.wav")
            run(velkor_command + [a])
            run([floor, "sound", work_file, b], capture=True)
            if wav_data(a) != wav_data(b):
                fail("sound: the floor's samples are not velkor's")
            print("   the same samples, byte for byte")
            modes.append(Mode(name, lambda s, c=velkor_command: (c + [os.path.join(s, "show.wav")], None),
                              [("emulator alone", lambda s, w=work_file: ([floor, "sound", w, os.path.join(s, "show.wav")], None))]))
        elif name == "png":
            work_file = os.path.join(work, "frames.work")
            run([make_work, "frames", str(PNG_FRAMES), work_file], capture=True)
            velkor_command = [velkor, "--headless", "--quiet", "--frames", str(PNG_FRAMES), "--png"]
            check = scratch("check")
            os.makedirs(os.path.join(check, "floor"))
            run(velkor_command + [os.path.join(check, "velkor")])
            run([floor, "png", work_file, os.path.join(check, "floor")], capture=True)
            names = sorted(os.listdir(os.path.join(check, "velkor")))
            if names != sorted(os.listdir(os.path.join(check, "floor"))) or len(names) != PNG_FRAMES:
                fail("png: the floor wrote other files")
            _, mismatch, errors = filecmp.cmpfiles(os.path.join(check, "velkor"), os.path.join(check, "floor"),
                                                   names, shallow=False)
            if mismatch or errors:
                fail(f"png: {len(mismatch + errors)} files differ, {(mismatch + errors)[0]} first")
            print(f"   the same {len(names)} files, byte for byte")

            def floor_png(s, w=work_file):
                os.makedirs(os.path.join(s, "f"))
                return [floor, "png", w, os.path.join(s, "f")], None
            modes.append(Mode(name, lambda s, c=velkor_command: (c + [os.path.join(s, "f")], None),
                              [("libpng alone", floor_png)]))
        elif name == "film":
            modes.append(prepare_film(velkor, work, scratch))
        else:
            emulator = "nuked" if name == "window-nuked" else "woody"
            look_names = ["crt", "sharp"] if name == "window-crt" else ["sharp"]
            extra = ["--crt"] if name == "window-crt" else []
            if name == "window-nuked":
                extra = ["--opl", "nuked"]
            velkor_command = [velkor, "--keys", SHORT_SHOW] + extra  # the window is WINDOW_SIZE by default
            floors_of_mode = []
            for look in look_names:
                work_file = os.path.join(work, f"window-{look}-{emulator}.work")
                said, _ = run([make_work, "window", SHORT_SHOW, WINDOW_SIZE, look, emulator, work_file], capture=True)
                digest = re.search(r"^sound ([0-9a-f]+)$", said, re.M).group(1)
                frames = int(re.search(r"^(\d+) frames, ", said, re.M).group(1))
                if look == look_names[0]:
                    _, stats = run(velkor_command + ["--stats"], env=window_env)
                    presented = re.search(r"(\d+) frames presented", stats)
                    if not presented or int(presented.group(1)) != frames:
                        fail(f"{name}: velkor presented {presented and presented.group(1)} frames, the floor's work has {frames}")
                floor_said, _ = run([floor, "window", work_file], env=window_env, capture=True)
                if f"sound {digest}" not in floor_said:
                    fail(f"{name}: the floor's sound is not velkor's live sound")
                print(f"   {look} floor: the same {frames} frames, the same live sound sample for sample")
                floors_of_mode.append((f"{look} window floor", lambda s, w=work_file: ([floor, "window", w], None)))
            modes.append(Mode(name, lambda s, c=velkor_command: (c, None), floors_of_mode, env=window_env))
    return modes


def prepare_film(velkor, work, scratch):
    """The film's floor: ffmpeg with velkor's own command line on the frames and sound velkor sent it."""
    real = shutil.which("ffmpeg")
    if real is None:
        fail("film: no ffmpeg")
    capture = os.path.join(work, "capture")
    os.makedirs(capture, exist_ok=True)
    # An ffmpeg first on PATH that keeps its inputs and its arguments, then
    # runs the real one on them.
    with open(os.path.join(capture, "ffmpeg"), "w") as wrapper:
        wrapper.write(f"""#!/bin/sh
printf '%s\\0' "$@" > {capture}/arguments
cat <&3 > {capture}/video & cat <&4 > {capture}/sound; wait
exec {real} "$@" 3<{capture}/video 4<{capture}/sound
""")
    os.chmod(os.path.join(capture, "ffmpeg"), 0o755)
    velkor_command = [velkor, "--headless", "--quiet", "--frames", str(FILM_FRAMES), "--record"]
    check = scratch("check")
    run(velkor_command + [os.path.join(check, "velkor.mp4")],
        env=dict(os.environ, PATH=capture + os.pathsep + os.environ.get("PATH", "")))
    with open(os.path.join(capture, "arguments"), "rb") as kept:
        arguments = kept.read().decode().split("\0")[:-1]
    arguments = [real] + arguments

    def floor_film(s):
        video = os.open(os.path.join(capture, "video"), os.O_RDONLY)
        sound = os.open(os.path.join(capture, "sound"), os.O_RDONLY)
        film = os.open(os.path.join(s, "floor.mp4"), os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
        return arguments, {3: video, 4: sound, 5: film}

    command, fds = floor_film(check)
    run(command, fds=fds)
    for fd in fds.values():
        os.close(fd)
    if not filecmp.cmp(os.path.join(check, "velkor.mp4"), os.path.join(check, "floor.mp4"), shallow=False):
        fail("film: the floor's film is not velkor's")
    size = os.path.getsize(os.path.join(capture, "video")) >> 20
    print(f"   the same film byte for byte, from {size} MB of raw frames")
    return Mode("film", lambda s, c=velkor_command: (c + [os.path.join(s, "f.mp4")], None),
                [("ffmpeg alone", floor_film)])


def start_display():
    for number in range(90, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                if server.poll() is not None or time.monotonic() > deadline:
                    fail("Xvfb did not start")
                time.sleep(0.05)
            return server, f":{number}"
    fail("no free display for Xvfb")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--display", help="an X display for the window modes (default: an Xvfb of its own)")
    options = parser.parse_args()
    options.modes = [name for name in options.modes.split(",") if name]
    for name in options.modes:
        if name not in MODES:
            fail(f"no mode {name}: {', '.join(MODES)}")
    if options.rounds < 1:
        fail("--rounds wants a positive number")
    server = None
    if any(name.startswith("window") for name in options.modes) and not options.display:
        if shutil.which("Xvfb") is None:
            fail("the window modes need Xvfb, or --display")
        server, options.display = start_display()
    try:
        with tempfile.TemporaryDirectory(prefix="velkor-floors-") as work:
            modes = prepare(options, work)
            results = []
            for mode in modes:
                print(f"{mode.name}: {options.rounds} rounds in turns, load {os.getloadavg()[0]:.1f}", flush=True)
                costs = {"velkor": []}
                for label, _ in mode.floors:
                    costs[label] = []
                for _ in range(options.rounds):
                    for label, make in [("velkor", mode.velkor)] + mode.floors:
                        folder = os.path.join(work, "round")
                        shutil.rmtree(folder, ignore_errors=True)
                        os.makedirs(folder)
                        command, fds = make(folder)
                        costs[label].append(timed(command, env=mode.env, fds=fds))
                        for fd in (fds or {}).values():
                            os.close(fd)
                results.append((mode, costs))
                report(mode, costs)
            print()
            print(f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}, {options.rounds} rounds")
            print(f"{'mode':<14} {'floor':<20} {'velkor s':>9} {'floor s':>9}   velkor / floor: min median max")
            for mode, costs in results:
                for label, _ in mode.floors:
                    ratios = [a / b for a, b in zip(costs["velkor"], costs[label])]
                    print(f"{mode.name:<14} {label:<20} {statistics.median(costs['velkor']):9.3f} "
                          f"{statistics.median(costs[label]):9.3f}   "
                          f"{min(ratios):.2f}x {statistics.median(ratios):.2f}x {max(ratios):.2f}x")
    finally:
        if server is not None:
            server.terminate()
            server.wait()


def report(mode, costs):
    for label, _ in mode.floors:
        ratios = [a / b for a, b in zip(costs["velkor"], costs[label])]
        print(f"   against {label}: {' '.join(f'{r:.2f}' for r in ratios)}", flush=True)


if __name__ == "__main__":
    main()
