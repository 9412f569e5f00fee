#include "platform/audio/dsp/level.h"

#include <cmath>

namespace quorvel::audio::dsp {

namespace {
uint32_t toWord(float peak) {
  if (!(peak > 0.0f)) return 0;  // also NaN
  if (peak >= 1.0f) return 32768;
  return static_cast<uint32_t>(std::lround(peak * 32768.0f));
}
}  // namespace

uint32_t peakLevelWord(const float* interleaved, size_t frames) {
  float left = 0.0f;
  float right = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    // fmax ignores a NaN operand, so a NaN sample never becomes the peak.
    left = std::fmax(left, std::fabs(interleaved[2 * i]));
    right = std::fmax(right, std::fabs(interleaved[2 * i + 1]));
  }
  return toWord(left) | (toWord(right) << 16);
}

}  // namespace quorvel::audio::dsp
