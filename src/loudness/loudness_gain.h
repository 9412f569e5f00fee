#pragma once
// The gain that brings a song to the common loudness without pushing its true peak past
// the ceiling.
#include "loudness/loudness_store.h"

namespace quorvel::loudness {

inline constexpr double kTargetLufs = -18.0;
inline constexpr double kCeilingDbtp = -1.0;
// Aimed below the ceiling: the window's own rendering of a song may peak a few hundredths
// of a dB apart from the measured one.
inline constexpr double kPeakMarginDb = 0.1;

// Audio songs and packages pass through the AUDIO slider, which starts at 50: half volume.
// MIDI songs are measured as they are heard.
inline constexpr double kAudioSliderStartDb = -6.020599913279624;

// In dB. `heardOffsetDb` is how far what the listener hears at the default sliders lies
// from what was measured. Silence gets no gain.
double normalisingGainDb(const Measured& m, double heardOffsetDb = 0);

}  // namespace quorvel::loudness
