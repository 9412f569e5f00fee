#pragma once
// What a playing channel sounds like at the ear: its recent output (levels, spectrum, data)
// and its heard position, from the markers of the blocks rendered ahead of the device.
#include <cstddef>
#include <cstdint>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

// Keeps the block that ends at output index `endIndex`.
void writeHist(Channel& c, const float* buf, size_t frames, uint64_t endIndex);
// Copies `frames` frames of recent output ending at `end` (clamped to what is kept).
void readHist(const Channel& c, float* out, size_t frames, uint64_t end);
// Heard position of a playing channel in frames (or ticks); its lock held and a source.
int64_t heardPosition(Channel& c, bool ticks);

}  // namespace quorvel::audio
