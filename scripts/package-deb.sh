#!/usr/bin/env bash
# Installs what is needed, builds, and makes the Debian package build/quorvel_VERSION_ARCH.deb
# (its dependencies computed from the binaries). Install it with
#   sudo apt install ./build/quorvel_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd build && cpack -G DEB >/dev/null)
ls "$root"/build/quorvel_*.deb
