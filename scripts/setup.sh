#!/usr/bin/env bash
# Installs the Debian packages velkor needs (only those missing, so it is
# cheap to run again), then configures and builds it in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache
  zlib1g-dev libpng-dev libcli11-dev libsdl2-dev libasound2-dev libx11-dev libxext-dev libadplug-dev libbinio-dev
  libebur128-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-data
  help2man groff-base adplay sox ffmpeg xvfb xdotool x11-apps imagemagick python3
  clang libclang-rt-14-dev
)

. scripts/install_missing.sh
install_missing setup "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
