#pragma once
// Lining the voice up with the backing: both captures start at different moments and the
// devices add their delays, so the voice is shifted until its first frame is what the
// input heard when the first backing frame left the speaker.
#include <cmath>
#include <cstdint>

namespace quorvel::record {

// Frames to drop from the front of the voice (negative: frames of silence to put there).
// `backingHeardAt` and `voiceCapturedAt` are the layer's times (seconds) of the first
// backing frame at the ear and the first voice frame at the input; `correctionMs` is the
// singer's setting, how much later than the devices report the voice really arrives.
// Without both times the voice stays as captured.
inline int64_t voiceShiftFrames(double backingHeardAt, double voiceCapturedAt, double correctionMs,
                                int rate = 44100) {
  if (backingHeardAt <= 0 || voiceCapturedAt <= 0) return 0;
  return std::llround(((backingHeardAt - voiceCapturedAt) + correctionMs / 1000.0) * rate);
}

}  // namespace quorvel::record
