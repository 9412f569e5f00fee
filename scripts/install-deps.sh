#!/usr/bin/env bash
# Installs every Debian package Quorvel needs to build, run and test.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-tools-dev libqt6svg6 libgl-dev
  portaudio19-dev libasound2-dev
  libfluidsynth-dev libsoundtouch-dev libmpg123-dev libsndfile1-dev
  libmp3lame-dev libzip-dev libfftw3-dev
  timgm6mb-soundfont fonts-dejavu-core
  pulseaudio pulseaudio-utils alsa-utils libasound2-plugins
  xvfb xauth libxrandr-dev
  fluidsynth soundstretch lame sox
  hyperfine
  libuchardet-dev python3-mutagen desktop-file-utils
  help2man dpkg-dev file libpulse-dev libsqlite3-dev
  libebur128-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
