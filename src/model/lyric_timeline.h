#pragma once
// The timed lyric units of the current song, grouped into lines. Every lyric
// source (MIDI marks, SYLT frames, LRC files) fills it in this one form.
#include <QString>
#include <QStringList>
#include <vector>

namespace quorvel {

// Characters (code points) of a text: what Length and Column count.
inline int32_t characterCount(const QString& text) {
  int32_t n = 0;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++n;
  return n;
}

struct LyricEvent {
  double Time = 0;      // ms from the start of the song
  double TimeCopy = 0;  // set equal to Time by every builder
  QString Text;
  int16_t Length = 0;  // characters of Text
  int32_t Column = 0;  // characters of the line before this unit
  int16_t Line = 0;    // index into Lines
};

struct LyricTimeline {
  std::vector<LyricEvent> Units;  // [0] is the placeholder, never highlighted
  QStringList Lines;
  QStringList LineTexts;
  int16_t LastLine = 0;
  bool Ready = false;

  LyricTimeline() { clear(); }

  // The state every load leaves: only the placeholder unit, one empty line each.
  void clear() {
    Units.assign(1, placeholder());
    Lines = QStringList{QString()};
    LineTexts = QStringList{QString()};
    LastLine = 0;
    Ready = false;
  }

  static LyricEvent placeholder() {
    LyricEvent e;
    e.Length = 42;
    return e;
  }
};

}  // namespace quorvel
