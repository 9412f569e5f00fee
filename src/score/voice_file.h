#pragma once
// A voice recording or a voice track read for the tracker: decoded by the audio layer
// (which brings any rate and channel count to 44.1 kHz stereo), mixed to mono.
#include <QString>
#include <vector>

#include "score/pitch_tracker.h"

namespace quorvel::score {

inline constexpr double kVoiceRate = 44100;

struct VoiceFile {
  std::vector<float> mono;  // at kVoiceRate
  int error = 0;            // the audio layer's error code when it could not be decoded
  bool ok() const { return error == 0; }
};

VoiceFile readVoice(const QString& path);

// The whole file through the tracker; `error` as readVoice leaves it.
std::vector<PitchEstimate> pitchOfVoice(const QString& path, int* error = nullptr);

}  // namespace quorvel::score
