#!/bin/sh
# Offline MIDI render speed side by side: our decoding stream against `fluidsynth -F`
# with the same SoundFont and rate. Usage: bench/bench_midi_render.sh [song.mid] [build dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
song=${1:-$here/../../shared/testdata/midi/dmidiplayer__Negra_Sombra.kar}
build=${2:-$here/../build}
sf2=${QUORVEL_BENCH_SF2:-/usr/share/sounds/sf2/TimGM6mb.sf2}
bench=$build/bin/quorvel_bench
[ -x "$bench" ] || { echo "build quorvel_bench first ($bench)"; exit 1; }
out=$(mktemp --suffix=.wav)
trap 'rm -f "$out"' EXIT
runs=3
start=$(date +%s.%N)
i=0
while [ $i -lt $runs ]; do
  fluidsynth -ni -q -F "$out" -r 44100 "$sf2" "$song" > /dev/null 2>&1
  i=$((i + 1))
done
end=$(date +%s.%N)
fs=$(echo "($end - $start) / $runs" | bc -l)
secs=$(soxi -D "$out")
ours=$(QUORVEL_BENCH_MIDI="$song" QUORVEL_BENCH_SF2="$sf2" "$bench" \
  --benchmark_filter=BM_MidiRenderOffline --benchmark_format=csv 2> /dev/null |
  awk -F, '/BM_MidiRenderOffline/ { print $3 / 1000 }')
printf 'song: %s (%.1f s rendered by fluidsynth)\n' "$(basename "$song")" "$secs"
printf 'fluidsynth -F: %.3f s per render\n' "$fs"
printf 'quorvel:       %.3f s per render\n' "$ours"
printf 'speed vs fluidsynth: %.2fx\n' "$(echo "$fs / $ours" | bc -l)"
