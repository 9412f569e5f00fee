#pragma once
// The lyric highlighter: on each tick it compares the lyric clock with the time of the
// next unit and says which unit to draw when one falls due.
#include <QString>
#include <cstdint>
#include <optional>

#include "model/lyric_timeline.h"

namespace quorvel {

// What the renderer gets for one highlighted unit.
struct HighlightStep {
  int32_t Unit = 0;  // index in Units
  QString Text;
  int32_t Column = 0;
  int16_t Line = 0;  // = CurrentLine
};

class LyricHighlighter {
 public:
  // The lyric clock in milliseconds: the last reported MIDI tick in the song's ticks, or
  // the whole milliseconds of the audio position.
  static double lyricClockMs(bool midiMode, int32_t syncTick, double msPerTick,
                             double audioClockSeconds);

  // One tick of Timer1. `nextUnit` is the player's NextUnit (0 = from the start).
  // The very first tick of the run draws the placeholder page whatever the clock says.
  std::optional<HighlightStep> Timer1(const LyricTimeline& timeline, double clockMs,
                                      int32_t& nextUnit);

  bool ClockStarted = false;  // once set, stays set for the whole run
  int16_t CurrentLine = 0;
};

}  // namespace quorvel
