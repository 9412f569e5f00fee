#pragma once
// Vocal remover: both channels become half the difference of right and left, so what is
// mixed equally into both channels (usually the lead voice) cancels.

#include <cstddef>

namespace quorvel::audio::dsp {

// In place, frame by frame: L = R = (R - L) / 2. Keeps no state and allocates nothing.
void removeVocals(float* interleavedStereo, size_t frames);

// Same on a raw DSP block of `bytes` bytes of float stereo; a trailing partial frame is
// left untouched.
void removeVocalsBytes(void* block, size_t bytes);

}  // namespace quorvel::audio::dsp
