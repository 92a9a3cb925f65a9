# Sourced by the shell tests that stop at their first failure: fail, and
# skipping (exit status 77) where a tool they need is not installed.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# need_tools TOOL...: skipped unless every TOOL is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
  done
}
