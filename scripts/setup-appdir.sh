#!/usr/bin/env bash
# Prepares an application folder: the SoundFont link "chorium.SF2", the working
# folders and the demo song. Usage: setup-appdir.sh DIR
set -euo pipefail
dir=${1:?usage: setup-appdir.sh DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$dir"
for sf in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/default-GM.sf2 \
          /usr/share/sounds/sf2/FluidR3_GM.sf2; do
  if [ -e "$sf" ]; then ln -sfn "$sf" "$dir/chorium.SF2"; break; fi
done
mkdir -p "$dir/PLAY" "$dir/TKKK" "$dir/TMPK" "$dir/SONGCUSTOM"
if compgen -G "$root/data/demo/*" >/dev/null; then
  # The load dialog opens in the application folder first.
  cp -f "$root"/data/demo/*.kar "$dir/" 2>/dev/null || true
fi
