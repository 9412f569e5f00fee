#pragma once
// The four-line lyrics pane: the pair being sung (unsung text with the sung part over it)
// and the next pair, alternating between the upper and lower half of the pane. A line too
// wide for the pane is drawn in pieces (line_wrap.h) that stay together in one pair: a line of
// two pieces fills its pair, and one of more shows two at a time, moving on as they are sung.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

#include "lyrics/line_wrap.h"
#include "model/lyric_timeline.h"

class QPainter;

namespace quorvel {

inline constexpr QSize kLyricsPaneSize{609, 305};
inline const QString kLyricsEndMarker = QString(30, u'=');

struct LyricColors {
  QColor SungColor{255, 0, 0};
  QColor UnsungColor{0, 0, 0};
  QColor NextColor{255, 255, 255};
  QColor Background{64, 64, 64};
  friend bool operator==(const LyricColors&, const LyricColors&) = default;
};

// The colours chosen in "Opzioni" → "Colori Testo": high contrast has every text at least
// 4.5 : 1 against its background, sung, unsung and next-pair text in hues of their own.
inline LyricColors highContrastLyricColors() {
  return {QColor(255, 96, 96), QColor(255, 255, 255), QColor(120, 200, 255), QColor(0, 0, 0)};
}

class LyricsRenderer {
 public:
  struct Slot {
    QString Text;
    int Y = 0;
    QColor Color;
    QString Sung;  // drawn over Text in SungColor; empty when none
    int FontWidth = kFontWidth;
    int16_t Line = -1;    // the line Text is a piece of; -1 for the end marker and blank slots
    qsizetype Start = 0;  // where the piece starts in its line
  };

  static constexpr int kFontHeight = 32;  // character cell, pixels
  static constexpr int kFontWidth = 16;   // average character width before narrowing
  static constexpr int kLeft = 10;
  // No text is drawn narrower than 70 % of its width.
  static constexpr int kLeastFontWidth = (kFontWidth * 7 + 9) / 10;

  explicit LyricsRenderer(QSize pane = kLyricsPaneSize, LyricColors colors = {});

  // Redraws the whole pane for the unit (`text`, `column`) of line `currentLine`.
  QImage TypeItX5Pic(const LyricTimeline& timeline, int16_t currentLine, const QString& text,
                     int32_t column) const;

  // The same page drawn with `painter` over the pane's rectangle at (0, 0) in its
  // coordinates, without the background: a scaled painter draws it at any size.
  void paint(QPainter& painter, const LyricTimeline& timeline, int16_t currentLine,
             const QString& text, int32_t column) const;

  // Slots A, B, C, D with their texts, places, colours and font widths: the piece holding
  // the end of the sung part, the piece paired with it and the next two pieces.
  std::array<Slot, 4> layout(const LyricTimeline& timeline, int16_t currentLine,
                             const QString& text, int32_t column) const;

  // The line up to and including the syllable, found from its column on.
  static QString sungPart(const QString& line, const QString& syllable, int32_t column);

  // The lyric font at average character width `width`: "Tahoma", else bold DejaVu Sans.
  QFont font() const { return font_; }
  double textWidth(const QString& text, int width) const;
  QSize paneSize() const { return pane_; }
  const LyricColors& colors() const { return colors_; }

  // The pieces line `line` of `timeline` is drawn in: one when it fits the pane.
  std::vector<LinePiece> pieces(const LyricTimeline& timeline, int line) const;

 private:
  // Every line's pieces and the pane's rows they take, in order: a line that fits takes one
  // row, a wrapped line the two rows of a pair of its own (after a blank row when it would
  // start a pair's second). Kept while the timeline stays the same (a renderer is used by
  // one thread). Lines are broken into pieces only as far as a page needs them, so a page
  // costs the lines it shows, not the whole song.
  struct Rows {
    bool Made = false;
    QStringList Lines;
    int16_t LastLine = 0;
    std::vector<std::pair<int16_t, int32_t>> Syllables;  // line and column of each unit
    std::vector<std::vector<qsizetype>> Starts;          // syllable starts of each line
    std::vector<int> FirstRow;                           // of each line broken so far
    std::vector<int> FirstPiece;  // of each line broken so far, then the pieces so far
    std::vector<LinePiece> Pieces;
    std::vector<int16_t> LineOf;  // of each row; -1 for a blank one
    int lineCount() const { return int(Starts.size()); }
    int brokenLines() const { return int(FirstRow.size()); }
    int rowCount() const { return int(LineOf.size()); }
    int pieceCount(int line) const {
      return FirstPiece[size_t(line) + 1] - FirstPiece[size_t(line)];
    }
    bool complete() const { return brokenLines() >= lineCount(); }
  };
  const Rows& rows(const LyricTimeline& timeline) const;
  // Breaks lines of the rows made from `timeline` until line `line` is broken, or until
  // there are `rowCount` rows; every line when past the end.
  void breakThroughLine(const LyricTimeline& timeline, int line) const;
  void breakRows(const LyricTimeline& timeline, int rowCount) const;
  void breakNextLine(const LyricTimeline& timeline) const;

  QSize pane_;
  LyricColors colors_;
  QFont font_;
  double naturalAverage_ = kFontWidth;
  QString marker_;
  int markerWidth_ = kFontWidth;
  mutable Rows rows_;
};

}  // namespace quorvel
