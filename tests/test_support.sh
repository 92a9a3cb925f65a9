# Sourced by the shell tests that stop at their first failure: fail, and
# skipping (exit status 77) where a tool they need is not installed.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# limited SECONDS COMMAND...: runs the command, ended should it run longer
# than SECONDS (times VELKOR_TEST_SLOWNESS, which a slower build sets): each
# run has a limit of its own, which only catches a hang.
limited() {
  local seconds=$(($1 * ${VELKOR_TEST_SLOWNESS:-1}))
  shift
  timeout --kill-after=10 "$seconds" "$@" || {
    local status=$?
    [ "$status" -ne 124 ] || echo "FAIL: still running after $seconds s: $*" >&2
    return "$status"
  }
}
# need_tools TOOL...: skipped unless every TOOL is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
  done
}
