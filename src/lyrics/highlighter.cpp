/*
 * Hands out at most one lyric unit per tick and moves the caller's nextUnit past it, so after a
 * jump in the clock overdue units follow one tick at a time.
 */
#include "lyrics/highlighter.h"

#include <cmath>

namespace quorvel {

double LyricHighlighter::lyricClockMs(bool midiMode, int32_t syncTick, double msPerTick,
                                      double audioClockSeconds) {
  if (midiMode) return double(syncTick) * msPerTick;
  return std::trunc(audioClockSeconds * 1000.0);
}

std::optional<HighlightStep> LyricHighlighter::Timer1(const LyricTimeline& timeline, double clockMs,
                                                      int32_t& nextUnit) {
  if (nextUnit == 0) nextUnit = 1;
  const int32_t last = int32_t(timeline.Units.size()) - 1;
  // A timeline with unit 0 alone also ends here, since nextUnit is at least 1 by now; ClockStarted
  // then stays false.
  if (nextUnit > last || nextUnit < 0) return std::nullopt;
  if (ClockStarted) {
    if (clockMs < timeline.Units[size_t(nextUnit)].Time) return std::nullopt;
  } else {
    // Goes back to the placeholder even if nextUnit was further on; the tick after continues with
    // unit 1.
    nextUnit = 0;
  }
  ClockStarted = true;
  const int32_t k = nextUnit;
  nextUnit = k + 1;
  const LyricEvent& e = timeline.Units[size_t(k)];
  CurrentLine = e.Line;
  return HighlightStep{k, e.Text, e.Column, e.Line};
}

}  // namespace quorvel
