/*
 * Picks the keys a strip spans and folds sung pitches into them; fitKeys must run first, as
 * nearOctave reads its range.
 */
#include "window/score/strip_picture.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

void fitKeys(StripPicture& p) {
  if (p.notes.empty()) {
    p.low = 57;  // a voice's middle octave and more
    p.high = 72;
    return;
  }
  int lo = 127, hi = 0;
  for (const score::MelodyNote& n : p.notes) {
    lo = std::min(lo, n.key);
    hi = std::max(hi, n.key);
  }
  lo -= 2;
  hi += 2;
  // A lone note 60 gives 58 to 62, widened by 8 to 54 to 66.
  if (hi - lo < 12) {
    const int grow = 12 - (hi - lo);
    lo -= grow / 2;
    hi += grow - grow / 2;
  }
  p.low = lo;
  p.high = hi;
}

double nearOctave(double key, const StripPicture& p) {
  const double middle = (p.low + p.high) / 2.0;
  // In 57 to 72 the middle is 64.5, so a sung 45 rises two octaves to 69.
  return key + 12.0 * std::round((middle - key) / 12.0);
}

}  // namespace quorvel
