#pragma once
// Rendering a channel: its source with syncs and loops, then its DSP and FX chain and its
// encoders. pullChannel and the other calls on handles are declared in engine.h.
#include <cstddef>
#include <cstdint>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

// Renders up to `frames` frames of `c` (its lock held). master = output index of the block
// (kNoMaster for decoding channels). A channel freed meanwhile drops its source here.
size_t render(Channel& c, float* out, size_t frames, uint64_t master);

// Gain with a short ramp from the previous value, so volume changes do not click.
void applyVolume(float* buf, size_t frames, float from, float to);

void setFloatDsp(bool on);

}  // namespace quorvel::audio
