#pragma once
// Mixdowns to one 16-bit PCM WAV: a decoding mixer pulled block by block, the header
// written by us. Shared by the recording mixdown, the package mixdown and the command line.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::record {

inline constexpr uint32_t kMixBlockBytes = 20000;
// 237 s of 16-bit stereo at 44.1 kHz: where a package mixdown stops.
inline constexpr uint32_t kPackageMixLimit = 41807080;
inline const QString kLiveTrackName = QStringLiteral("LiveTrack.wav");

// A mixdown-running flag: each entry inverts it and mixes only when it is then set, so a
// second entry while one runs mixes nothing and makes the running loop stop.
struct MixdownFlag {
  bool running = false;
  bool enter() {
    running = !running;
    return running;
  }
};

struct MixdownOutcome {
  bool written = false;    // the file is complete at its name
  uint32_t dataBytes = 0;  // audio bytes in it (the header's data size)
  QString error;           // why it is not, when it is not
};

// Called after each block with the mixer's position in bytes (window events may run in
// it); false leaves the loop.
using MixStep = std::function<bool(uint32_t position)>;

// The shared block loop and the finish: the header from the mixer's format, blocks of
// kMixBlockBytes while the mixer is active and `running` stays set, then data size and
// RIFF size (data + 36). The file is written beside `target` and takes its place only when
// complete, so a full disk leaves whatever was there and says why.
MixdownOutcome mixToWav(HSTREAM mixer, const QString& target, const bool& running,
                        const MixStep& step = {});

// A decoding mixer that ends with its sources (44.1 kHz stereo).
HSTREAM makeDecodingMixer();
// Adds a decoding floating-point file stream; 0 (and nothing added) when it cannot be
// opened, as a missing backing or voice file is simply not in the mix.
HSTREAM addFileSource(HSTREAM mixer, const QString& path);
// Adds a decoding tempo stream over the file (freeing it with itself); 0 when it cannot.
HSTREAM addTempoSource(HSTREAM mixer, const QString& path);

// The recording mixdown's mixer: backing and voice at full level, so the mix is their sum.
struct RecordingMix {
  HSTREAM mixer = 0, backing = 0, voice = 0;
  void free();
};
RecordingMix makeRecordingMixer(const QString& backing, const QString& voice);

// How far a mixdown is, in percent: the mixer's position against the longest of its
// sources (at its tempo), counting at most `capSeconds`.
int mixPercent(HSTREAM mixer, uint32_t position, std::initializer_list<HSTREAM> sources,
               double capSeconds);

// Frees the mixer and the sources made for it.
void freeMixer(HSTREAM mixer, std::initializer_list<HSTREAM> sources = {});

}  // namespace quorvel::record
