#!/usr/bin/env bash
# Installs the Debian packages velkor needs (only those missing, so it is
# cheap to run again), then configures and builds it in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpng-dev libcli11-dev libsdl2-dev libx11-dev libadplug-dev libbinio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  console-data
  help2man adplay sox ffmpeg xvfb xdotool x11-apps imagemagick python3
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
