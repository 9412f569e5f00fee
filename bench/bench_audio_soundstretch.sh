#!/usr/bin/env bash
# Side by side: our decode + tempo (+3 semitones, +10 %) of a 3-minute MP3 against
# `soundstretch` on the same audio as WAV. Goal: ours >= 0.9x soundstretch's speed.
# Usage: bench/bench_audio_soundstretch.sh [build-dir]
set -euo pipefail
build=${1:-build}
bench="$build/bin/quorvel_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same 3-minute piece for both: a chord with a little noise, encoded once.
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 180 sine 220 sine 277.2 sine 329.6 \
  remix 1,2,3 1,2,3 gain -6 2>/dev/null
lame --quiet -b 128 "$work/in.wav" "$work/in.mp3"
# soundstretch reads WAV only; it gets the decoded MP3 so both work on the same samples.
lame --quiet --decode "$work/in.mp3" "$work/dec.wav"

start=$(date +%s.%N)
soundstretch "$work/dec.wav" "$work/out.wav" -pitch=3 -tempo=10 >/dev/null 2>&1
end=$(date +%s.%N)
ss=$(echo "180 / ($end - $start)" | bc -l)

ours=$(QUORVEL_BENCH_MP3="$work/in.mp3" "$bench" --benchmark_filter='BM_DecodeTempo' \
  --benchmark_format=json 2>/dev/null | python3 -c \
  'import json,sys; d=json.load(sys.stdin); print([b for b in d["benchmarks"] if "x_realtime" in b][0]["x_realtime"])')
printf 'soundstretch: %.1fx real time (WAV in, WAV out)\n' "$ss"
printf 'quorvel:      %.1fx real time (MP3 decode + tempo)\n' "$ours"
printf 'ratio:        %.2f (goal >= 0.9)\n' "$(echo "$ours / $ss" | bc -l)"
