#pragma once
// Peak level word of a block, as the channel level query reports it.

#include <cstddef>
#include <cstdint>

namespace quorvel::audio::dsp {

// Left peak in the low 16 bits, right peak in the high 16 bits, each 0..32768
// (|sample| 1.0 and above = 32768; NaN counts as 0).
uint32_t peakLevelWord(const float* interleaved, size_t frames);

}  // namespace quorvel::audio::dsp
