#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, window, audio device,
# fuzz-corpus replay). Exit status is the tests' verdict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/ci-audio.sh"
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
