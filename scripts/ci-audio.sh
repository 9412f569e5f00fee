#!/usr/bin/env bash
# Starts a PulseAudio server with a null sink so ALSA's default device (and so
# PortAudio) has a real output and an input (the sink's monitor) on a machine
# without a sound card. Safe to run more than once.
set -u
if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "ci-audio: pulseaudio not installed; audio-device tests will skip" >&2
  exit 0
fi
if ! pactl info >/dev/null 2>&1; then
  pulseaudio -D --exit-idle-time=-1 --system=false >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
if ! pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]ci[[:space:]]'; then
  pactl load-module module-null-sink sink_name=ci >/dev/null 2>&1 || true
fi
pactl set-default-sink ci >/dev/null 2>&1 || true
pactl set-default-source ci.monitor >/dev/null 2>&1 || true
# Keep-alive stream: without it a new stream stalls for ~2 s and loses its first audio.
if ! pgrep -f 'pacat --playback --latency-msec=20' >/dev/null 2>&1; then
  setsid pacat --playback --latency-msec=20 --device=ci --format=s16le --rate=44100 --channels=2 \
    --volume=0 </dev/zero >/dev/null 2>&1 &
fi
exit 0
