#pragma once
// The lyric timeline of a MIDI song, built from the synthesizer's lyric or text marks.
#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

#include "common/lyric_encoding.h"
#include "model/lyric_timeline.h"

namespace quorvel {

// One lyric (FF 05) or text (FF 01) mark of a MIDI stream, in time order.
struct LyricMark {
  uint32_t Track = 0;
  uint32_t PosBytes = 0;
  uint32_t Tick = 0;
  QByteArray Text;  // the event's bytes, no terminator
};

struct LyricMarks {
  bool Opened = false;  // the scan stream could be created and read
  std::vector<LyricMark> Lyrics;
  std::vector<LyricMark> Texts;
};

enum class LyricMarkKind { None, Lyric, Text };

inline constexpr int kMaxMidiUnits = 851;
inline constexpr size_t kLyricMarksNeeded = 6;  // a lyric mark with index 5
inline constexpr size_t kTextMarksNeeded = 21;  // a text mark with index 20

// Lyric marks when there are at least six, else text marks when there are at least 21.
LyricMarkKind chooseMarkKind(const LyricMarks& marks);

// The song's lyric bytes: the texts of the chosen marks, one line each, for Detect to read
// together.
std::string lyricBytes(const LyricMarks& marks);

// Builds the timeline from the chosen marks: line rules, upper case, at most 851 units. Each
// mark's text is decoded with `lyrics` (Detect is made definite over all of them first).
LyricTimeline ScanLyricMarks(const LyricMarks& marks, double msPerTick,
                             const LyricEncoding& lyrics = {});

// What building the MIDI timeline asks of the window besides the timeline itself.
struct PreparedWords {
  LyricTimeline Timeline;
  bool ResetPlayChannel = true;          // PlayChannel = 0 afterwards
  bool StopHighlighterAndClear = false;  // no timeline: stop Timer1, clear Picture3
  LyricEncoding Encoding;                // what the texts were decoded with
};

// The scan, then LastLine and the display copy LineTexts when there is a timeline.
PreparedWords PrepareWordsForDisplay(const LyricMarks& marks, double msPerTick,
                                     const LyricEncoding& lyrics = {});

}  // namespace quorvel
