/*
 * Works out how many dB to add to a measured song, limited by its true peak.
 */
#include "loudness/loudness_gain.h"

#include <algorithm>
#include <cmath>

namespace quorvel::loudness {

double normalisingGainDb(const Measured& m, double heardOffsetDb) {
  if (!m.integratedLufs || !std::isfinite(*m.integratedLufs)) return 0;
  // At -23 LUFS with a -3 dBTP peak and no offset, 5 dB is wanted but only -1 - 0.1 + 3 = 1.9 is
  // given.
  double gain = kTargetLufs - (*m.integratedLufs + heardOffsetDb);
  if (m.truePeakDb && std::isfinite(*m.truePeakDb))
    gain = std::min(gain, kCeilingDbtp - kPeakMarginDb - (*m.truePeakDb + heardOffsetDb));
  return gain;
}

}  // namespace quorvel::loudness
