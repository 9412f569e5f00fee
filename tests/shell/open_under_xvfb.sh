#!/usr/bin/env bash
# Opens the player as a user would (a real X server, the application folder the run
# script prepares) and saves what the window shows. Usage: open_under_xvfb.sh QUORVEL OUT.png
set -euo pipefail
exe=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not installed: skipping"
  exit 77
fi
appdir=$(mktemp -d)
trap 'rm -rf "$appdir"' EXIT
"$root/scripts/setup-appdir.sh" "$appdir"
mkdir -p "$(dirname "$out")"
# Under a sanitizer build, what system libraries keep until exit is not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/tests/support/lsan-system.supp"
rm -f "$out"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x900x24" \
  "$exe" --app-dir "$appdir" --screenshot "$out"
size=$(stat -c %s "$out")
if [ "$size" -lt 20000 ]; then
  echo "screenshot too small ($size bytes): the window did not paint"
  exit 1
fi
# Start-up made the working folders in the application folder.
for d in PLAY TKKK TMPK SONGCUSTOM; do [ -d "$appdir/$d" ] || { echo "missing $d"; exit 1; }; done
echo "window shown under Xvfb, screenshot $out ($size bytes)"
