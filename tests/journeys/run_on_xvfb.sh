#!/usr/bin/env bash
# Runs journey tests on a virtual X server: run_on_xvfb.sh EXECUTABLE [gtest args...]
# QUORVEL_XVFB_SCREEN sets the server's screen (WxHxDEPTH), 1280x900x24 unless given.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not installed: skipping"
  exit 77
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/tests/support/lsan-system.supp"
exec env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 ${QUORVEL_XVFB_SCREEN:-1280x900x24}" \
  env QT_QPA_PLATFORM=xcb "$@"
