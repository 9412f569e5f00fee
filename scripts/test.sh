#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (unit, window, audio device,
# fuzz-corpus replay). Exit status is the tests' verdict. A sound server or keep-alive
# stream this script starts is stopped again at its end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

had_server=0
had_keepalive=0
pactl info >/dev/null 2>&1 && had_server=1
pgrep -f 'pacat --playback --latency-msec=20' >/dev/null 2>&1 && had_keepalive=1
stop_audio() {
  if [ "$had_keepalive" = 0 ]; then pkill -f 'pacat --playback --latency-msec=20' 2>/dev/null || true; fi
  if [ "$had_server" = 0 ]; then pulseaudio --kill 2>/dev/null || true; fi
}
trap stop_audio EXIT
"$root/scripts/ci-audio.sh"
jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
