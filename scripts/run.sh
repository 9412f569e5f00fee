#!/usr/bin/env bash
# Installs what is needed, builds, and opens the player.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/quorvel" "$@"
