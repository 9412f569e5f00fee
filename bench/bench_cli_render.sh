#!/bin/sh
# quorvel-cli render of a 3-minute MP3 at +2 semitones and +10 % tempo, beside
# `soundstretch -pitch=2 -tempo=10` on the same song decoded to WAV.
# Usage: bench/bench_cli_render.sh [build dir]   (QUORVEL_BENCH_RUNS, default 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/bin/quorvel-cli
[ -x "$cli" ] || { echo "build quorvel-cli first ($cli)"; exit 1; }
. "$here/bench_cli_common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Three minutes of a chord with a slow sweep and a little noise, so the stretcher has work.
sox -q -n -r 44100 -c 2 -b 16 "$tmp/src.wav" synth 180 sine 220 sine 277 sine 330-660 \
  pinknoise remix 1,2v0.3 3,4v0.3 gain -6
lame --quiet -b 192 "$tmp/src.wav" "$tmp/in.mp3"
lame --quiet --decode "$tmp/in.mp3" "$tmp/in.wav"
printf 'input: %s s of MP3 (%s bytes)\n' "$(soxi -D "$tmp/in.wav")" "$(wc -c < "$tmp/in.mp3")"

time_median "quorvel-cli render (mp3 in)" "$cli" render "$tmp/in.mp3" -o "$tmp/a.wav" --key 2 --tempo 10
ours_mp3=$median
time_median "quorvel-cli render (wav in)" "$cli" render "$tmp/in.wav" -o "$tmp/b.wav" --key 2 --tempo 10
ours_wav=$median
time_median "soundstretch (wav in)" soundstretch "$tmp/in.wav" "$tmp/c.wav" -pitch=2 -tempo=10
theirs=$median
printf 'output lengths: ours %s s, soundstretch %s s\n' "$(soxi -D "$tmp/b.wav")" "$(soxi -D "$tmp/c.wav")"
printf 'soundstretch time / ours: %.2f (wav in), %.2f (mp3 in)\n' \
  "$(echo "$theirs / $ours_wav" | bc -l)" "$(echo "$theirs / $ours_mp3" | bc -l)"
