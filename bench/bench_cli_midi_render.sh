#!/bin/sh
# quorvel-cli render of a MIDI song beside `fluidsynth -F -r 44100 -ni`, same file and
# SoundFont. Usage: bench/bench_cli_midi_render.sh [song.mid] [build dir]
# (QUORVEL_BENCH_SF2, default TimGM6mb; QUORVEL_BENCH_RUNS, default 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
song=${1:-$here/../../shared/testdata/midi/dmidiplayer__Negra_Sombra.kar}
[ -f "$song" ] || song=$here/../data/demo/Fra_Martino.kar
build=${2:-$here/../build}
sf2=${QUORVEL_BENCH_SF2:-/usr/share/sounds/sf2/TimGM6mb.sf2}
cli=$build/bin/quorvel-cli
[ -x "$cli" ] || { echo "build quorvel-cli first ($cli)"; exit 1; }
. "$here/bench_cli_common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

time_median "quorvel-cli render" "$cli" render "$song" -o "$tmp/a.wav" --soundfont "$sf2"
ours=$median
time_median "fluidsynth -F -r 44100 -ni" fluidsynth -ni -q -F "$tmp/b.wav" -r 44100 "$sf2" "$song"
theirs=$median
printf 'song: %s; rendered: ours %s s, fluidsynth %s s\n' "$(basename "$song")" \
  "$(soxi -D "$tmp/a.wav")" "$(soxi -D "$tmp/b.wav")"
printf 'fluidsynth time / ours: %.2f\n' "$(echo "$theirs / $ours" | bc -l)"
