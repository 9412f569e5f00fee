#include "midi/midi_adjust.h"

#include <cmath>

namespace quorvel::midi {

int64_t roundHalfEven(double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

float tempoFactorForSlider(double v) {
  constexpr double kMax = 20;
  return static_cast<float>(kMax / (30 - v));
}

QString tempoLabelForSlider(double v) {
  constexpr double kMax = 20;
  return QString::number(static_cast<int64_t>(-5 * std::floor(v - kMax / 2))) + "%";
}

int semitonesForKeySlider(double v) {
  return static_cast<int>(-std::floor(v));
}

void sendTranspose(HSTREAM stream, int semitones) {
  for (DWORD ch = 0; ch < 16; ++ch) {
    if (ch == 9) continue;
    BASS_MIDI_StreamEvent(stream, ch, MIDI_EVENT_TRANSPOSE, static_cast<DWORD>(100 + semitones));
  }
}

void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread) {
  if (reread) fileTempo = BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO);
  const double scaled = static_cast<double>(factor) * fileTempo.load();
  BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, static_cast<DWORD>(roundHalfEven(scaled)));
}

void TempoSyncProc(HSYNC, DWORD channel, DWORD, void* user) {
  auto* keeper = static_cast<TempoKeeper*>(user);
  if (!keeper || !keeper->factor || !keeper->fileTempo) return;
  ScaleFileTempo(channel, keeper->factor->load(), *keeper->fileTempo, true);
}

void installMixTimeTempoSyncs(HSTREAM stream, TempoKeeper* keeper) {
  BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_EVENT | BASS_SYNC_MIXTIME, MIDI_EVENT_TEMPO,
                      &TempoSyncProc, keeper);
  BASS_ChannelSetSync(stream, BASS_SYNC_SETPOS | BASS_SYNC_MIXTIME, 0, &TempoSyncProc, keeper);
}

}  // namespace quorvel::midi
