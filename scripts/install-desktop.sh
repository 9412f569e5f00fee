#!/usr/bin/env bash
# Installs Quorvel for the current user, without root: its menu entry (opening the built
# player with a song file), its icon and its file types, in the XDG data folder
# (${XDG_DATA_HOME:-$HOME/.local/share}). Running it again brings them up to date;
# --uninstall removes them.
#
# Usage: install-desktop.sh [--player PATH] [--uninstall]
#   --player PATH  the player to open (default: build/bin/quorvel of this tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,9s/^# \{0,1\}//p' "$0"; }
fail() { echo "install-desktop.sh: $*" >&2; exit 1; }

player="$root/build/bin/quorvel"
uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --player) [ $# -ge 2 ] || fail "--player needs a path"; player=$2; shift 2 ;;
    --player=*) player=${1#--player=}; shift ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; fail "unknown argument: $1" ;;
  esac
done

# A relative or empty XDG_DATA_HOME is to be ignored.
data=${XDG_DATA_HOME:-}
case "$data" in /*) ;; *) data="${HOME:?HOME is not set}/.local/share" ;; esac

desktop="$data/applications/quorvel.desktop"
icon="$data/icons/hicolor/scalable/apps/quorvel.svg"
mime="$data/mime/packages/quorvel.xml"

# The caches the desktop reads; a tool that is missing is skipped, one that fails only noted.
refresh() {
  if command -v update-mime-database >/dev/null && [ -d "$data/mime" ]; then
    update-mime-database "$data/mime" >/dev/null 2>&1 ||
      echo "install-desktop.sh: update-mime-database failed; file types show after the next login" >&2
  fi
  if command -v update-desktop-database >/dev/null && [ -d "$data/applications" ]; then
    update-desktop-database "$data/applications" >/dev/null 2>&1 ||
      echo "install-desktop.sh: update-desktop-database failed" >&2
  fi
  if command -v gtk-update-icon-cache >/dev/null && [ -d "$data/icons/hicolor" ]; then
    gtk-update-icon-cache -f -t -q "$data/icons/hicolor" >/dev/null 2>&1 ||
      echo "install-desktop.sh: gtk-update-icon-cache failed" >&2
  fi
}

if [ "$uninstall" = 1 ]; then
  rm -f "$desktop" "$icon" "$mime"
  refresh
  echo "Removed the Quorvel menu entry, icon and file types from $data"
  exit 0
fi

case "$player" in /*) ;; *) player="$(pwd)/$player" ;; esac
if [ ! -f "$player" ] || [ ! -x "$player" ]; then
  fail "no player at $player: build it first (scripts/build.sh) or name it with --player PATH"
fi
case "$player" in *$'\n'*|*$'\r'*) fail "a player path with a line break cannot be named in a menu entry" ;; esac

# The value of a string key: a backslash is written doubled.
string_value() { local v=${1//\\/\\\\}; printf '%s' "$v"; }
# Exec= wants the program as one quoted argument ("\", "$", "`" and '"' escaped inside the
# quotes) with a literal % doubled, then the string-value escaping on top.
exec_value() {
  local v=$1
  v=${v//\\/\\\\}
  v=${v//\"/\\\"}
  v=${v//\$/\\\$}
  v=${v//\`/\\\`}
  v=${v//%/%%}
  string_value "\"$v\""
}

# Written beside the target and renamed over it: a half-written entry is never read.
put() {  # put SOURCE TARGET
  local dir tmp
  dir=$(dirname "$2")
  mkdir -p "$dir"
  tmp=$(mktemp "$dir/.quorvel-install.XXXXXX")
  cat "$1" >"$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$2"
}

entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
exec_line="Exec=$(exec_value "$player") %f"
try_line="TryExec=$(string_value "$player")"
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    Exec=*) printf '%s\n' "$exec_line" ;;
    TryExec=*) printf '%s\n' "$try_line" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$root/data/quorvel.desktop" >"$entry"

put "$entry" "$desktop"
put "$root/data/icons/quorvel.svg" "$icon"
put "$root/data/mime/quorvel.xml" "$mime"
refresh
echo "Installed Quorvel in $data: the menu entry opens $player"
