#!/bin/sh
# quorvel-cli encode of a 3-minute 16-bit stereo 44.1 kHz WAV beside `lame` at the same
# settings (256 kbit/s CBR, plain stereo, no bit reservoir), on the same file.
# Usage: bench/bench_cli_encode.sh [build dir]   (QUORVEL_BENCH_RUNS, default 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/bin/quorvel-cli
[ -x "$cli" ] || { echo "build quorvel-cli first ($cli)"; exit 1; }
command -v lame > /dev/null || { echo "lame is not installed"; exit 1; }
. "$here/bench_cli_common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A chord with a slow sweep and a little noise, so the encoder has real work.
sox -q -n -r 44100 -c 2 -b 16 "$tmp/in.wav" synth 180 sine 220 sine 277 sine 330-660 \
  pinknoise remix 1,2v0.3 3,4v0.3 gain -8
printf 'input: %s s of WAV (%s bytes)\n' "$(soxi -D "$tmp/in.wav")" "$(wc -c < "$tmp/in.wav")"

time_median "quorvel-cli encode" "$cli" encode "$tmp/in.wav" -o "$tmp/a.mp3" --bitrate 256
ours=$median
# lame also measures ReplayGain unless told not to; that is work the player does not do.
time_median "lame (same work)" lame --quiet -b 256 -m s --nores --noreplaygain "$tmp/in.wav" "$tmp/b.mp3"
same=$median
time_median "lame (its defaults beyond these)" lame --quiet -b 256 -m s --nores "$tmp/in.wav" "$tmp/c.mp3"
plain=$median
printf 'output bytes: ours %s, lame %s\n' "$(wc -c < "$tmp/a.mp3")" "$(wc -c < "$tmp/b.mp3")"
printf 'speed of ours relative to lame: %.2f (same work), %.2f (lame defaults)\n' \
  "$(echo "$same / $ours" | bc -l)" "$(echo "$plain / $ours" | bc -l)"
printf 'ours: %.1f x real time\n' "$(echo "180 / $ours" | bc -l)"
