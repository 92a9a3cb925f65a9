#!/usr/bin/env bash
# Runs a test of the page once scripts/web.sh has built it, and skips it
# (exit status 77) until then.
#   tests/web/if_built.sh BUILT_FILE COMMAND...
built="$1"
shift
[ -f "$built" ] || { echo "skipped: $built is not built (scripts/web.sh builds it)"; exit 77; }
exec "$@"
