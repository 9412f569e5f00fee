#pragma once
// Reading the lyrics pane's pages by their ink: which columns of a slot's band hold text, in
// which colour, and whether every line of a song is drawn whole, unclipped and no narrower
// than 70 %, page by page as the highlighter would show them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <climits>
#include <map>
#include <set>
#include <utility>

#include "lyrics/lyrics_renderer.h"

namespace quorvel::testing {

inline QGuiApplication& guiApp() {
  static int argc = 1;
  static char arg0[] = "lyrics_tests";
  static char* argv[] = {arg0, nullptr};
  static QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    : new QGuiApplication(argc, argv);
  return *app;
}

struct Ink {
  int count = 0, left = INT_MAX, right = -1;
  int width() const { return count ? right - left + 1 : 0; }
};

// The body of the glyphs of a slot drawn at `y`: below the descenders of the slot above,
// above those of its own.
inline std::pair<int, int> band(int y) {
  return {y + 2, y + 26};
}

// Pixels in rows [y0, y1) that are not the background (or, with `only`, exactly that colour).
inline Ink inkIn(const QImage& img, std::pair<int, int> rows, QColor background,
                 std::optional<QColor> only = {}) {
  Ink r;
  const QRgb back = background.rgb() & 0xffffff;
  const QRgb want = only ? only->rgb() & 0xffffff : 0;
  for (int y = std::max(0, rows.first); y < std::min(img.height(), rows.second); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = line[x] & 0xffffff;
      if (only ? p != want : p == back) continue;
      ++r.count;
      r.left = std::min(r.left, x);
      r.right = std::max(r.right, x);
    }
  }
  return r;
}

// A timeline of `lines` (line 0 blank) with one unit per word, or per piece of a word split
// by '|' (the bars are taken out of the line).
inline LyricTimeline wordTimeline(const QStringList& lines) {
  LyricTimeline tl;
  tl.Lines = {QString()};
  for (const QString& raw : lines) {
    const int16_t line = int16_t(tl.Lines.size());
    QString text;
    QString unit;
    int32_t column = 0;
    auto flush = [&] {
      if (unit.trimmed().isEmpty()) return;
      LyricEvent e;
      e.Text = unit;
      e.Length = int16_t(characterCount(unit));
      e.Column = column;
      e.Line = line;
      e.Time = e.TimeCopy = double(tl.Units.size()) * 100;
      tl.Units.push_back(e);
      column += characterCount(unit);
      unit.clear();
    };
    for (QChar c : raw) {
      if (c == u'|') {
        flush();
        continue;
      }
      text += c;
      unit += c;
      if (c == u' ') flush();
    }
    flush();
    tl.Lines << text;
  }
  tl.LineTexts = tl.Lines;
  tl.LastLine = int16_t(tl.Lines.size() - 1);
  tl.Ready = true;
  return tl;
}

// Every page of line `line` (one per unit of it) checked by its ink; returns the pieces seen.
class LineWalk {
 public:
  explicit LineWalk(const LyricsRenderer& r)
      : r_(r), alone_(QSize(4000, r.paneSize().height()), r.colors()) {}

  // The ink of `text` alone at full width (in the colour of unsung text, with `only`).
  Ink fullWidthInk(const QString& text, std::optional<QColor> only = {}) {
    const auto key = std::pair(text, only.has_value());
    auto it = alone_ink_.find(key);
    if (it != alone_ink_.end()) return it->second;
    LyricTimeline tl;
    tl.Lines = {QString(), text};
    tl.LastLine = 1;
    const auto lay = alone_.layout(tl, 0, {}, 0);
    EXPECT_EQ(lay[1].FontWidth, LyricsRenderer::kFontWidth) << text.toStdString();
    const Ink ink = inkIn(alone_.TypeItX5Pic(tl, 0, {}, 0), band(70), r_.colors().Background, only);
    return alone_ink_[key] = ink;
  }

  // Draws every page the highlighter shows of `tl`, one per unit, checking the slots of line
  // `line` and the end marker (stopping at the first page that fails a check); returns where
  // the pieces of `line` seen on any page start.
  std::set<qsizetype> walk(const LyricTimeline& tl, int line) {
    std::set<qsizetype> seen;
    const bool failedBefore = ::testing::Test::HasFailure();
    for (size_t u = 0; u < tl.Units.size(); ++u) {
      const LyricEvent& e = tl.Units[u];
      SCOPED_TRACE(::testing::Message()
                   << "unit " << u << " '" << e.Text.toStdString() << "' @" << e.Column);
      const auto lay = r_.layout(tl, e.Line, e.Text, e.Column);
      const QImage page = r_.TypeItX5Pic(tl, e.Line, e.Text, e.Column);
      const QString sung = LyricsRenderer::sungPart(tl.Lines[e.Line], e.Text, e.Column);
      bool sungDrawn = false;
      for (const LyricsRenderer::Slot& s : lay) {
        if (s.Text.trimmed().isEmpty() || (s.Line != line && s.Line != -1)) continue;
        SCOPED_TRACE(::testing::Message() << "slot at " << s.Y << " '" << s.Text.toStdString()
                                          << "' width " << s.FontWidth);
        if (s.Line == line) seen.insert(s.Start);
        const Ink ink = inkIn(page, band(s.Y), r_.colors().Background);
        const Ink full = fullWidthInk(s.Text);
        EXPECT_GT(ink.count, 0);
        // Inside the pane with its whole width: not clipped at either edge.
        EXPECT_GE(ink.left, LyricsRenderer::kLeft - 3);
        EXPECT_LE(ink.right, page.width() - 1);
        EXPECT_NEAR(ink.width(), full.width() * s.FontWidth / double(LyricsRenderer::kFontWidth),
                    2.0);
        EXPECT_GE(ink.width() + 1, 0.7 * full.width()) << "narrower than 70 %";
        if (s.Line == line && !s.Sung.isEmpty()) {
          // The sung part in red, ending where the sung text ends on this piece.
          sungDrawn = true;
          const Ink red = inkIn(page, band(s.Y), r_.colors().Background, r_.colors().SungColor);
          EXPECT_GT(red.count, 0);
          const QString sungHere = sung.mid(s.Start, s.Sung.size());
          EXPECT_EQ(s.Sung, sungHere);
          QString inked = sungHere;
          while (!inked.isEmpty() && inked.back().isSpace()) inked.chop(1);
          if (!inked.trimmed().isEmpty()) {
            const Ink alone = fullWidthInk(inked, r_.colors().UnsungColor);
            const double end = LyricsRenderer::kLeft + (alone.right - LyricsRenderer::kLeft) *
                                                           s.FontWidth /
                                                           double(LyricsRenderer::kFontWidth);
            EXPECT_NEAR(red.right, end, 2.0);
          }
        }
      }
      // Some part of the line is sung once a unit of it is reached.
      if (e.Line == line) {
        EXPECT_TRUE(sungDrawn || sung.trimmed().isEmpty());
      }
      if (!failedBefore && ::testing::Test::HasFailure()) break;
    }
    return seen;
  }

 private:
  const LyricsRenderer& r_;
  LyricsRenderer alone_;
  std::map<std::pair<QString, bool>, Ink> alone_ink_;
};

}  // namespace quorvel::testing
