/*
 * Maps slider positions to tempo factors, labels and semitones, and sends a transposition to a
 * stream.
 */
#include "midi/midi_adjust.h"

#include <cmath>

namespace quorvel::midi {

int64_t roundHalfEven(double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

float tempoFactorForSlider(double v) {
  constexpr double kMax = 20;
  // 0 gives 2/3, 10 gives 1 and 20 gives 2; v must stay below 30.
  return static_cast<float>(kMax / (30 - v));
}

QString tempoLabelForSlider(double v) {
  constexpr double kMax = 20;
  // The integer cast makes the middle position read "0%", not "-0%".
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

}  // namespace quorvel::midi
