#!/usr/bin/env bash
# Installs what is needed, builds, and opens the player with the demo song loaded
# (or with the arguments given, e.g. a song of your own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ $# -eq 0 ]; then set -- "$root/data/demo/Fra_Martino.kar"; fi
exec "$root/build/bin/quorvel" "$@"
