#pragma once
// How the MIDI tempo and key sliders act on a MIDI stream. Shared by the window's
// handlers and by quorvel-cli render, so both shape a song the same way.
#include <QString>
#include <atomic>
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

// Sends factor x the tempo in force as a tempo event. With reread, the tempo in force
// is first read back from the stream into fileTempo.
void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread);

// What the tempo notification needs; must outlive the stream's syncs.
struct TempoKeeper {
  std::atomic<float>* factor = nullptr;
  std::atomic<uint32_t>* fileTempo = nullptr;
};

// The tempo notification: re-reads the file's tempo and scales it again.
void TempoSyncProc(HSYNC handle, DWORD channel, DWORD data, void* user);

// Keeps the factor in force through the file's tempo events and seeks: mix-time syncs on
// tempo events and on position changes (the ones play installs; a DECODE render needs
// only these).
void installMixTimeTempoSyncs(HSTREAM stream, TempoKeeper* keeper);

}  // namespace quorvel::midi
