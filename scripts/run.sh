#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and plays the show: in a window with
# sound where a display is available, otherwise recorded to a video file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
exec build/app/velkor "$@"
