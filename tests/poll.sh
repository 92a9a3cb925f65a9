# Sourced by the shell tests. poll SECONDS COMMAND...: runs the command again
# and again until it succeeds, for at most SECONDS (times
# VELKOR_TEST_SLOWNESS, which a slower build sets); returns 1 if it never
# does. Under load the show's time can fall behind the wall clock, so no step
# waits a fixed time for something to happen: the limit only catches a hang.
test_slowness=${VELKOR_TEST_SLOWNESS:-1}
poll() {
  local deadline=$((SECONDS + $1 * test_slowness))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
