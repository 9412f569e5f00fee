#pragma once
// How the MIDI tempo and key sliders act on a MIDI stream. Shared by the window's
// handlers and by quorvel-cli render, so both shape a song the same way.
#include <QString>
#include <cstdint>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::midi {

// Rounds to the nearest integer, halves to even.
int64_t roundHalfEven(double v);

// SldTempo (0..20): factor applied to every tempo of the file (20 / (30 - v)).
float tempoFactorForSlider(double v);
// LblTempo text for SldTempo value v: -5 * floor(v - 10) and "%".
QString tempoLabelForSlider(double v);
// Vscroll1 (-10..10): semitones of transposition (-floor(v)).
int semitonesForKeySlider(double v);

// Transposes every channel but the drum channel 9 (event value 100 + semitones).
void sendTranspose(HSTREAM stream, int semitones);

}  // namespace quorvel::midi
