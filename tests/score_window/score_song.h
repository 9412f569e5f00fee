#pragma once
// A karaoke song for the score's window tests: a flute (a steady tone) plays a tune of
// sixteen notes over two lyric lines, a syllable on each note, after a bar of silence.
#include <string>
#include <vector>

#include "smf_writer.h"

namespace quorvel::testing {

inline constexpr int kPpq = 480;         // 120 beats a minute: half a second a quarter
inline constexpr uint32_t kFirst = 960;  // the tune starts after a bar
inline const int kTune[16] = {60, 62, 64, 65, 67, 65, 64, 62, 64, 65, 67, 69, 71, 72, 71, 69};
inline const char* const kSyllables[16] = {"\\Can", "ta ",  "la ", "me",  "lo",  "di", "a ",  "qui",
                                           "/Se",   "gui ", "il ", "tem", "po ", "e ", "la ", "vo"};

inline std::string madeSong() {
  Track tempo, tune;
  tempo.tempoAt(0, 500000);
  tune.at(0, {0xC0, 73});  // a flute: a steady tone
  for (int i = 0; i < 16; ++i) {
    const uint32_t on = kFirst + uint32_t(i) * kPpq;
    tune.metaAt(on, 0x05, kSyllables[i]);
    tune.noteAt(on, on + 440, uint8_t(kTune[i]), 0);
  }
  const std::vector<uint8_t> b = smfFile(1, kPpq, {tempo.end(), tune.end(kPpq)});
  return std::string(b.begin(), b.end());
}

}  // namespace quorvel::testing
