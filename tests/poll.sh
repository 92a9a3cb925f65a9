# Sourced by the shell tests. poll SECONDS COMMAND...: runs the command again
# and again until it succeeds, for at most SECONDS; returns 1 if it never
# does. Under load the show's time can fall behind the wall clock, so no step
# waits a fixed time for something to happen.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
