#!/usr/bin/env bash
# Wake-ups (all context switches of all the program's threads, /proc/PID/task/*/status) and
# CPU time of the window on Xvfb: a song loaded and stopped for 10 s, then playing for 10 s.
# Usage: measure-wakeups.sh BINARY SONG   (QUORVEL_AUDIO_OUTPUT=null unless OUT is set)
# The play button is clicked at PX,PY inside the window (default: "Midi"/"Audio", 470,400).
# SETTINGS=FILE puts FILE in as the song's saved settings (SONGCUSTOM/<song>.txt), so the
# song plays with the key, tempo and volumes it holds.
set -u
bin=$1
song=$2
disp=:$((90 + RANDOM % 9))
Xvfb $disp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xp=$!
sleep 1
app=$(mktemp -d)
"$(dirname "$0")/setup-appdir.sh" "$app" >/dev/null
if [ -n "${SETTINGS:-}" ]; then
  mkdir -p "$app/SONGCUSTOM"
  cp "$SETTINGS" "$app/SONGCUSTOM/$(basename "$song").txt"
fi
DISPLAY=$disp QUORVEL_AUDIO_OUTPUT=${OUT:-null} "$bin" --app-dir "$app" "$song" >/dev/null 2>&1 &
qp=$!
sleep 6
switches() {
  cat /proc/$qp/task/*/status 2>/dev/null | awk '/voluntary_ctxt_switches/ { s += $2 } END { print s }'
}
cpuTicks() { awk '{ print $14 + $15 }' /proc/$qp/stat; }
measure() {
  local c0 t0 c1 t1
  c0=$(switches); t0=$(cpuTicks); sleep 10; c1=$(switches); t1=$(cpuTicks)
  echo "$1: $(((c1 - c0) / 10)) wake-ups/s, CPU $(((t1 - t0) * 1000 / $(getconf CLK_TCK) / 10)) ms/s"
}
measure "loaded, stopped"
wid=$(DISPLAY=$disp xdotool search --pid $qp 2>/dev/null | tail -1)
DISPLAY=$disp xdotool mousemove --window "$wid" "${PX:-470}" "${PY:-400}" click 1
sleep 3
measure "playing"
kill $qp
wait $qp 2>/dev/null
kill $xp
rm -rf "$app"
