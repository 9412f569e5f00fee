// Heard positions and the recent output of playing channels.
#include "platform/audio/engine/heard.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/engine/output.h"
#include "platform/audio/engine/registry.h"

namespace quorvel::audio {

void writeHist(Channel& c, const float* buf, size_t frames, uint64_t endIndex) {
  // Allocated on the first block, so a channel that was never rendered keeps this empty and
  // readHist gives silence for it.
  if (c.hist.empty()) c.hist.assign(kHist * 2, 0.0f);
  for (size_t i = 0; i < frames; ++i) {
    // Slots follow the output index modulo kHist, the same mapping readHist uses, so each new
    // block overwrites the oldest frames.
    const size_t at = static_cast<size_t>((endIndex - frames + i) % kHist) * 2;
    c.hist[at] = buf[2 * i];
    c.hist[at + 1] = buf[2 * i + 1];
  }
  c.histEnd = endIndex;
}

void readHist(const Channel& c, float* out, size_t frames, uint64_t end) {
  if (c.hist.empty()) {
    std::memset(out, 0, frames * 2 * sizeof(float));
    return;
  }
  end = std::min(end, c.histEnd);
  const uint64_t oldest = c.histEnd > kHist ? c.histEnd - kHist : 0;
  for (size_t i = 0; i < frames; ++i) {
    // Signed, since the window may begin before output started: end 100 with 512 frames begins at
    // -412, and those frames read as silence.
    const int64_t idx =
        static_cast<int64_t>(end) - static_cast<int64_t>(frames) + static_cast<int64_t>(i);
    if (idx < static_cast<int64_t>(oldest) || idx < 0) {
      out[2 * i] = out[2 * i + 1] = 0.0f;
    } else {
      const size_t at = static_cast<size_t>(idx % kHist) * 2;
      out[2 * i] = c.hist[at];
      out[2 * i + 1] = c.hist[at + 1];
    }
  }
}

int64_t heardPosition(Channel& c, bool ticks) {
  const int64_t now = ticks ? c.src->positionTicks() : c.src->positionFrames();
  // A decoding channel has markers only while a playing mixer pulls it.
  if (c.markers.empty()) return now;
  const uint64_t h = heardIndex();
  while (c.markers.size() > 1 && c.markers[1].master <= h) c.markers.pop_front();
  // The last block begun by h, or the oldest kept if none has; one marker always stays, so front()
  // is valid.
  const Marker& m = c.markers.front();
  const int64_t a = ticks ? m.tickStart : m.srcStart;
  const int64_t b = ticks ? m.tickEnd : m.srcEnd;
  if (h <= m.master || m.frames == 0) return a;
  if (h >= m.master + m.frames) return b;  // between blocks: the end of the last one heard
  if (b < a) return a;                     // looped inside the block
  // Scales by the source span, which may differ from the output frames: 1000 to 1768 over 512
  // frames, 128 in, gives 1192.
  return a + static_cast<int64_t>((b - a) * static_cast<double>(h - m.master) / m.frames);
}

}  // namespace quorvel::audio
