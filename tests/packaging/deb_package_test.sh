#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a temporary root and
# uses the programs from there: versions, a song's facts, a render with the system's
# SoundFont, the window's working files with the user; the desktop entry and manual pages.
# Usage: deb_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?build dir}
src=${2:?source dir}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: skipping"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/quorvel_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libfluidsynth3 libqt6widgets6 libportaudio2 libzip4; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
case "$(dpkg-deb -f "$deb" Recommends)" in *soundfont*) ;; *) fail "no SoundFont recommended" ;; esac

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quorvel usr/bin/quorvel-cli usr/lib/quorvel/mp3enc \
         usr/share/applications/quorvel.desktop usr/share/icons/hicolor/scalable/apps/quorvel.svg \
         usr/share/mime/packages/quorvel.xml usr/share/man/man1/quorvel.1.gz \
         usr/share/man/man1/quorvel-cli.1.gz usr/share/doc/quorvel/copyright \
         usr/share/doc/quorvel/changelog.gz usr/share/quorvel/demo/Fra_Martino.kar; do
  [ -e "$root/$f" ] || fail "missing /$f"
done

cli="$root/usr/bin/quorvel-cli"
"$cli" --version | grep -q '^quorvel-cli ' || fail "quorvel-cli --version"
song="$root/usr/share/quorvel/demo/Fra_Martino.kar"
testsong="${QUORVEL_TESTDATA:-}/midi/dmidiplayer__twinkle.kar"
[ -f "$testsong" ] && song="$testsong"
"$cli" info "$song" >"$work/info.json" || fail "quorvel-cli info"
grep -q '"kind"' "$work/info.json" || fail "info printed no song kind: $(cat "$work/info.json")"

# A user with nothing of Quorvel's: the SoundFont comes from the system's folder.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
unset QUORVEL_APP_DIR
mkdir -p "$HOME"
if compgen -G "/usr/share/sounds/sf2/*.sf2" >/dev/null; then
  "$cli" render "$root/usr/share/quorvel/demo/Fra_Martino.kar" -o "$work/demo.wav" >/dev/null ||
    fail "render with the system SoundFont"
  [ "$(stat -c %s "$work/demo.wav")" -gt 100000 ] || fail "render wrote too little"
fi
QT_QPA_PLATFORM=offscreen QUORVEL_AUDIO_OUTPUT=null "$root/usr/bin/quorvel" --quit-after-show \
  >/dev/null 2>"$work/player.err" || { cat "$work/player.err" >&2; fail "the installed player"; }
[ -d "$XDG_DATA_HOME/quorvel/TKKK" ] || fail "working files not in \$XDG_DATA_HOME/quorvel"
[ ! -e "$root/usr/bin/TKKK" ] || fail "working files beside the installed program"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/quorvel.desktop" || fail "desktop entry"
fi
for prog in quorvel quorvel-cli; do
  page=$(gzip -dc "$root/usr/share/man/man1/$prog.1.gz")
  grep -q '^\.TH' <<<"$page" || fail "$prog.1 is no manual page"
  grep -q '^\.SH NAME' <<<"$page" || fail "$prog.1 has no NAME"
done
zgrep -q 'app\\-dir' "$root/usr/share/man/man1/quorvel.1.gz" || fail "quorvel.1 lacks --app-dir"
zgrep -q 'mixdown' "$root/usr/share/man/man1/quorvel-cli.1.gz" || fail "quorvel-cli.1 lacks the commands"
echo "package $(basename "$deb") built, unpacked and used"
