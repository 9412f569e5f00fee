#!/usr/bin/env bash
# Start-up time of the player: launch to the main window shown, median of N runs.
# The program prints "shown <ns since the epoch>" when its window is up
# (--quit-after-show) and quits; the time is taken from just before the launch.
#
# Usage: bench/bench_startup.sh [BUILD_DIR] [RUNS]     (defaults: build, 10)
# Runs under QT_QPA_PLATFORM=offscreen unless a display is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-10}
exe=$build/bin/quorvel
[ -x "$exe" ] || { echo "no player at $exe (build it first)" >&2; exit 1; }

appdir=$(mktemp -d)
trap 'rm -rf "$appdir"' EXIT
"$root/scripts/setup-appdir.sh" "$appdir" >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One run first so the file cache is warm; it is not counted.
"$exe" --app-dir "$appdir" --quit-after-show >/dev/null 2>&1 || true

times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  line=$("$exe" --app-dir "$appdir" --quit-after-show 2>/dev/null | grep '^shown ' || true)
  [ -n "$line" ] || { echo "run $i: the window was not shown" >&2; exit 1; }
  shown=${line#shown }
  times+=($(((shown - start) / 1000)))  # microseconds
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
n=${#sorted[@]}
if ((n % 2)); then
  median=${sorted[n / 2]}
else
  median=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
fi
awk -v n="$n" -v lo="${sorted[0]}" -v med="$median" -v hi="${sorted[n - 1]}" -v qpa="$QT_QPA_PLATFORM" \
  'BEGIN { printf "runs: %d  min: %.1f ms  median: %.1f ms  max: %.1f ms  (launch -> window shown, %s)\n", n, lo / 1000, med / 1000, hi / 1000, qpa }'
