#include "platform/audio/engine/loopback.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/engine/source.h"

namespace quorvel::audio {
namespace {

constexpr uint64_t kFrames = uint64_t(1) << 18;  // ~6 s: far more than any delay asked for

struct Line {
  std::vector<float> ring = std::vector<float>(kFrames * 2);
  std::atomic<uint64_t> played{0};  // frames written since the output started
  std::atomic<int64_t> startNs{0};  // when frame 0 was heard; 0 while the output is stopped
};

Line& line() {
  static Line* l = new Line;  // lives for the process: the device threads may outlast statics
  return *l;
}

}  // namespace

double loopbackDelayMs() {
  const char* v = std::getenv("QUORVEL_AUDIO_LOOPBACK");
  if (!v || !*v) return -1;
  char* end = nullptr;
  const double ms = std::strtod(v, &end);
  return end != v && std::isfinite(ms) && ms >= 0 && ms < 2000 ? ms : -1;
}

void loopbackPlayed(const float* stereo, size_t frames, int64_t firstNs) {
  Line& l = line();
  uint64_t p = l.played.load(std::memory_order_relaxed);
  if (l.startNs.load(std::memory_order_relaxed) == 0) {
    p = 0;
    l.startNs.store(firstNs, std::memory_order_relaxed);
  }
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>((p + i) & (kFrames - 1)) * 2;
    l.ring[at] = stereo[2 * i];
    l.ring[at + 1] = stereo[2 * i + 1];
  }
  l.played.store(p + frames, std::memory_order_release);
}

void loopbackStopped() {
  line().startNs.store(0, std::memory_order_release);
}

void loopbackCapture(float* stereo, size_t frames, int64_t lastNs, double delayMs) {
  Line& l = line();
  std::memset(stereo, 0, frames * 2 * sizeof(float));
  const int64_t start = l.startNs.load(std::memory_order_acquire);
  if (delayMs < 0 || start == 0 || frames == 0) return;
  // The output frame heard `delay` before the input's last frame arrived.
  const double since = double(lastNs - start) / 1e9 - delayMs / 1000.0;
  const int64_t last = std::llround(since * kRate);
  const int64_t first = last - int64_t(frames) + 1;
  if (last < 0) return;
  // Wait for the output, but not for one that has stopped or hangs.
  for (int waited = 0; l.played.load(std::memory_order_acquire) <= uint64_t(last); ++waited) {
    if (waited > 2000 || l.startNs.load(std::memory_order_acquire) != start) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const uint64_t played = l.played.load(std::memory_order_acquire);
  for (size_t i = 0; i < frames; ++i) {
    const int64_t m = first + int64_t(i);
    if (m < 0 || played - uint64_t(m) > kFrames) continue;  // before the start, or long gone
    const size_t at = static_cast<size_t>(uint64_t(m) & (kFrames - 1)) * 2;
    stereo[2 * i] = l.ring[at];
    stereo[2 * i + 1] = l.ring[at + 1];
  }
}

}  // namespace quorvel::audio
