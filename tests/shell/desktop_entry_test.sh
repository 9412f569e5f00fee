#!/usr/bin/env bash
# The menu entry and its install for the user.
#   desktop_entry_test.sh validate          data/quorvel.desktop passes desktop-file-validate
#   desktop_entry_test.sh install QUORVEL   install-desktop.sh into a temporary XDG data
#                                           folder, again, and --uninstall
# shellcheck disable=SC2016  # the bash -c snippets take their values as arguments
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

if [ "$1" = validate ]; then
  if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate not installed: skipping"
    exit 77
  fi
  desktop-file-validate "$root/data/quorvel.desktop"
  echo "ok: data/quorvel.desktop is valid"
  exit 0
fi

exe=${2:?usage: desktop_entry_test.sh install QUORVEL}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A player path a menu entry has to quote: a space, a dollar sign and a percent sign.
mkdir -p "$work/my tools"
player="$work/my tools/quorvel \$1 100%"
ln -s "$exe" "$player"
export HOME="$work/home" XDG_DATA_HOME="$work/data home"
mkdir -p "$HOME"
script="$root/scripts/install-desktop.sh"

desktop="$XDG_DATA_HOME/applications/quorvel.desktop"
icon="$XDG_DATA_HOME/icons/hicolor/scalable/apps/quorvel.svg"
mime="$XDG_DATA_HOME/mime/packages/quorvel.xml"

# A player that is not there is refused and nothing is installed.
check "a missing player is refused" bash -c '! "$1" --player "$2" 2>/dev/null' _ "$script" "$work/none"
check "nothing installed for a missing player" test ! -e "$desktop"

"$script" --player "$player"
check "desktop file installed" test -f "$desktop"
check "icon installed as shipped" cmp -s "$icon" "$root/data/icons/quorvel.svg"
check "MIME types installed as shipped" cmp -s "$mime" "$root/data/mime/quorvel.xml"
expected_exec="Exec=\"$work/my tools/quorvel \\\\\$1 100%%\" %f"
check "Exec names the player, quoted, with the file" grep -qxF "$expected_exec" "$desktop"
check "TryExec names the player" grep -qxF "TryExec=$player" "$desktop"
# Unquoted as a desktop would, Exec runs the real binary.
run=$(sed -n 's/^Exec="\(.*\)" %f$/\1/p' "$desktop" | sed 's/\\\\/\\/g; s/\\\$/$/g; s/%%/%/g')
check "Exec unquoted is the player, which runs" bash -c '[ "$1" = "$2" ] && "$1" --version | grep -q "^quorvel "' _ "$run" "$player"
if command -v desktop-file-validate >/dev/null; then
  check "installed entry is valid" desktop-file-validate "$desktop"
fi
if command -v update-mime-database >/dev/null; then
  check "MIME database knows *.kpx" grep -qx "50:application/x-quorvel-kpx:\*.kpx" "$XDG_DATA_HOME/mime/globs2"
  check "MIME database knows *.cdg" grep -qx "50:application/x-cdg:\*.cdg" "$XDG_DATA_HOME/mime/globs2"
fi
if command -v update-desktop-database >/dev/null; then
  check "the entry opens KPX packages" grep -q "^application/x-quorvel-kpx=.*quorvel.desktop" \
    "$XDG_DATA_HOME/applications/mimeinfo.cache"
fi

# Again: the same files, nothing left over from writing them.
sums() { (cd "$XDG_DATA_HOME" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
before=$(sums)
"$script" --player "$player" >/dev/null
after=$(sums)
check "a second install changes nothing" test "$before" = "$after"
check "no temporary files left" bash -c '! find "$1" -name ".quorvel-install.*" | grep -q .' _ "$XDG_DATA_HOME"
check "nothing outside the XDG data folder" test -z "$(ls -A "$HOME")"

"$script" --uninstall
for f in "$desktop" "$icon" "$mime"; do check "removed ${f#"$XDG_DATA_HOME"/}" test ! -e "$f"; done
if command -v update-mime-database >/dev/null; then
  check "MIME database forgot *.kpx" bash -c '! grep -q x-quorvel-kpx "$1"' _ "$XDG_DATA_HOME/mime/globs2"
fi
"$script" --uninstall >/dev/null
check "uninstalling twice is no error" true

[ "$failures" = 0 ] || { echo "$failures checks failed"; exit 1; }
echo "install, reinstall and uninstall as expected"
