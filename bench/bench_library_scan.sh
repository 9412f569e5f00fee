#!/usr/bin/env bash
# `quorvel-cli library scan` of a made folder of 20,000 songs: hard links of the shared
# test MIDI and MP3 files under varied names in 100 folders, and 200 packages built with
# `quorvel-cli pack`. Times the first scan (an empty library) and the rescan with nothing
# changed. The folder is made in a temporary folder and removed at the end.
#
# Usage: bench/bench_library_scan.sh [BUILD_DIR] [RESCANS]     (defaults: build, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rescans=${2:-5}
cli=$build/bin/quorvel-cli
testdata=${QUORVEL_TESTDATA:-$root/../shared/testdata}
[ -x "$cli" ] || { echo "no quorvel-cli at $cli (build it first)" >&2; exit 1; }
[ -d "$testdata" ] || { echo "no test files at $testdata" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
songs=$work/songs
mkdir -p "$songs"
mapfile -t sources < <(ls "$testdata"/midi/*.mid "$testdata"/midi/*.kar "$testdata"/mp3/*.mp3)
words=(amore cuore notte mare sole luna stella vento fuoco cielo strada sogno tempo vita)
n=0
for ((d = 0; d < 100; d++)); do
  dir=$songs/$(printf 'Cantante %03d' $d)
  mkdir -p "$dir"
  for ((i = 0; i < 198; i++)); do
    src=${sources[$(((d * 198 + i) % ${#sources[@]}))]}
    ext=${src##*.}
    w1=${words[$((i % ${#words[@]}))]}
    w2=${words[$(((i / ${#words[@]} + d) % ${#words[@]}))]}
    ln "$src" "$dir/$(printf '%s %s %03d-%03d' "$w1" "$w2" $d $i).$ext"
    n=$((n + 1))
  done
done
# 200 packages: two tracks and the facts, each its own file.
tracks=$work/tracks
mkdir -p "$tracks" "$songs/Pacchetti"
cp "$testdata/mp3/sdlmixerx__notags.mp3" "$tracks/base.mp3"
cp "$testdata/mp3/rust-id3__SYLT.mp3" "$tracks/voce.mp3"
for ((p = 0; p < 200; p++)); do
  "$cli" pack "$tracks" -o "$songs/Pacchetti/Pacchetto $p.KPX" --title "Pacchetto $p" \
    --performer "Gruppo $((p % 20))" --key Do > /dev/null
  n=$((n + 1))
done
echo "made $n songs in $songs"

db=$work/library.db
t0=$(date +%s%N)
"$cli" library scan "$songs" --db "$db" > "$work/first.json"
t1=$(date +%s%N)
printf 'first scan   %8.3f s  %s\n' "$(echo "($t1 - $t0) / 1000000000" | bc -l)" "$(cat "$work/first.json")"
times=()
for ((r = 0; r < rescans; r++)); do
  t0=$(date +%s%N)
  "$cli" library scan "$songs" --db "$db" > "$work/again.json"
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
printf 'rescan       %8.3f s  (median of %d; %s)  %s\n' \
  "$(echo "${sorted[$((rescans / 2))]} / 1000" | bc -l)" "$rescans" "${times[*]} ms" \
  "$(cat "$work/again.json")"
ls -l "$db" | awk '{print "library.db", $5, "bytes"}'
