#!/usr/bin/env bash
# Configures and builds Quorvel into build/ (Release with debug info, warnings as errors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"
"$root/scripts/setup-appdir.sh" "$root/build/bin"
