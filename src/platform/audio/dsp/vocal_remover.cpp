#include "platform/audio/dsp/vocal_remover.h"

#include <cstring>

namespace quorvel::audio::dsp {

void removeVocals(float* s, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    const float d = (s[2 * i + 1] - s[2 * i]) / 2.0f;
    s[2 * i] = d;
    s[2 * i + 1] = d;
  }
}

void removeVocalsBytes(void* block, size_t bytes) {
  if (!block) return;
  const size_t frames = bytes / (2 * sizeof(float));
  // The block comes from a byte buffer: work through memcpy so alignment never matters.
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < frames; ++i) {
    float lr[2];
    std::memcpy(lr, p + i * sizeof lr, sizeof lr);
    removeVocals(lr, 1);
    std::memcpy(p + i * sizeof lr, lr, sizeof lr);
  }
}

}  // namespace quorvel::audio::dsp
