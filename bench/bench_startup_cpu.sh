#!/usr/bin/env bash
# CPU time (user + system, all threads) of the player's start-up against a bare Qt window,
# launch to quit after the window is shown, in one interleaved run: each round runs the
# bare window, then the player, so both see the same machine load.
#
# Usage: bench/bench_startup_cpu.sh [BUILD_DIR] [ROUNDS] [PLAYER]   (defaults: build, 20,
#        BUILD_DIR/bin/quorvel). Runs under QT_QPA_PLATFORM=offscreen unless a display is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-20}
player=${3:-$build/bin/quorvel}
bare=$build/bin/quorvel_bare_window
for exe in "$player" "$bare"; do
  [ -x "$exe" ] || { echo "no program at $exe (build it first)" >&2; exit 1; }
done
appdir=$(mktemp -d)
trap 'rm -rf "$appdir"' EXIT
"$root/scripts/setup-appdir.sh" "$appdir" >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

python3 - "$rounds" "$bare" "$player" "$appdir" <<'PY'
import os, statistics, subprocess, sys
rounds, bare, player, appdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
runs = {"bare": [bare], "player": [player, "--app-dir", appdir, "--quit-after-show"]}

def cpu(argv):
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit("%s failed (status %d)" % (argv[0], status))
    return ru.ru_utime + ru.ru_stime

for argv in runs.values():
    cpu(argv)  # warms the file cache; not counted
got = {k: [] for k in runs}
for _ in range(rounds):
    for k, argv in runs.items():
        got[k].append(cpu(argv))
med = {k: statistics.median(v) for k, v in got.items()}
for k in runs:
    print("%-7s CPU median %.3f s  (min %.3f, max %.3f, %d runs)"
          % (k, med[k], min(got[k]), max(got[k]), rounds))
print("player / bare window: %.1fx" % (med["player"] / med["bare"]))
PY
