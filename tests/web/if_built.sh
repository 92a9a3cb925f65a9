#!/usr/bin/env bash
# Runs a test of the page once scripts/web.sh has built it from the native
# build at hand, and skips it (exit status 77) while the page is missing or
# older than the native program it is compared with.
#   tests/web/if_built.sh PAGE_FILE NATIVE_VELKOR COMMAND...
page="$1"
native="$2"
shift 2
[ -f "$page" ] || { echo "skipped: $page is not built (scripts/web.sh builds it)"; exit 77; }
[ "$page" -nt "$native" ] || { echo "skipped: $page is older than $native (scripts/web.sh builds it again)"; exit 77; }
exec "$@"
