// Lines wider than the lyrics pane: where they break (with widths counted in characters), and
// on the drawn pane that every piece is shown whole inside the pane, no narrower than 70 %,
// with the sung part lit across the break.
#include "lyrics/line_wrap.h"

#include <gtest/gtest.h>

#include "lyrics/lyrics_renderer.h"
#include "pane_ink.h"
#include "testdata.h"

namespace quorvel {
namespace {

using testing::band;
using testing::Ink;
using testing::inkIn;
using testing::wordTimeline;

TEST(LineWrap, WhereLinesBreak) {
  // Every character is as wide as the font width; a piece holds 100, so ten at full width
  // and fourteen at the narrowest.
  const WrapRules rules{100, 10, 7};
  const TextWidthFn width = [](QStringView t, int w) { return double(t.size() * w); };
  struct Case {
    const char* what;
    QString line;
    std::vector<qsizetype> syllables;
    std::vector<LinePiece> pieces;
  };
  const Case cases[] = {
      {"fits with its spaces", "ABCD EFGH ", {}, {{0, 10, 10}}},
      {"one word over", "HELLO WORLD", {}, {{0, 5, 10}, {6, 11, 10}}},
      {"as many words as fit", "AB CD EF GH IJ KL", {}, {{0, 8, 10}, {9, 17, 10}}},
      {"trailing spaces are not drawn", "ABCDEFGHIJ  ", {}, {{0, 10, 10}}},
      {"leading spaces stay", "  ABCDEFG HI", {}, {{0, 9, 10}, {10, 12, 10}}},
      {"a long word at its syllables, its end joined by the next word",
       "ABCDEFGHIJKLMNOPQRST UV",
       {16, 4, 0, 12, 8, 21},
       {{0, 8, 10}, {8, 16, 10}, {16, 23, 10}}},
      {"a word squeezed to fit", "ABCDEFGHIJKLMN", {}, {{0, 14, 7}}},
      {"squeezed as far as 70 %, then between characters",
       "ABCDEFGHIJKLMNO",
       {},
       {{0, 14, 7}, {14, 15, 7}}},
      {"a syllable too wide in a word",
       "ABCDEFGHIJKLMNOPQ",
       {2},
       {{0, 2, 10}, {2, 16, 7}, {16, 17, 7}}},
      {"words on both sides of a broken word",
       "HI ABCDEFGHIJKLMNOPQRSTU YO",
       {},
       {{0, 2, 10}, {3, 17, 7}, {17, 24, 7}, {25, 27, 10}}},
      {"empty", "", {}, {{0, 0, 10}}},
      {"nothing but spaces", QString(12, u' '), {}, {{0, 0, 10}}},
      {"a character is never split", QString::fromUtf8("😀😀😀😀😀😀😀😀"), {}, {{0, 14, 7}, {14, 16, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LinePiece> got = wrapLine(c.line, c.syllables, rules, width);
    ASSERT_EQ(got.size(), c.pieces.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Start, c.pieces[i].Start) << "piece " << i;
      EXPECT_EQ(got[i].End, c.pieces[i].End) << "piece " << i;
      EXPECT_EQ(got[i].FontWidth, c.pieces[i].FontWidth) << "piece " << i;
    }
  }
}

class WrappedPane : public ::testing::Test {
 protected:
  void SetUp() override { testing::guiApp(); }
  const QColor red{255, 0, 0}, black{0, 0, 0};
};

// The longest line of these words that fits the pane.
const QString kJustFitting = QStringLiteral("WE SING UNDER THE STARS TONIGHT");

QString longLine(int characters) {
  static const QStringList words = {"LA", "NOTTE", "STELLATA", "CANTA",  "CON",
                                    "ME", "AMORE", "MIO",      "SEMPRE", "QUI"};
  QString s;
  for (int i = 0; s.size() < characters; ++i) s += words[i % words.size()] + u' ';
  return s;
}

TEST_F(WrappedPane, MadeLinesAreDrawnWholeInsideThePane) {
  const LyricsRenderer r;
  const QString word = QStringLiteral("SUPERCALIFRAGILISTICOESPIALIDOSO");
  ASSERT_GT(r.textWidth(word, LyricsRenderer::kFontWidth), 599) << "the word must not fit";
  ASSERT_LE(r.textWidth(word, LyricsRenderer::kLeastFontWidth), 599) << "but fit squeezed";
  struct Case {
    const char* what;
    QString line;  // '|' between the units of a word
    int pieces;    // 0: not counted
    bool squeezed;
    bool atSyllables;  // every break at the start of a unit
  };
  const Case cases[] = {
      {"just fitting", kJustFitting, 1, false, true},
      {"just too wide", kJustFitting + u'S', 2, false, true},
      {"3000 characters", longLine(3000), 0, false, true},
      {"a word that fits squeezed", "LA " + word + " LA", 3, true, true},
      {"a huge word at its syllables", QString("PRE|CI|PI|TE|VO|LIS|SI|MEVOL|MEN|TE|").repeated(3),
       0, false, true},
      {"a huge word without syllables", QString(80, u'M'), 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LyricTimeline tl = wordTimeline({"BEFORE", c.line, "AFTER"});
    const std::vector<LinePiece> pieces = r.pieces(tl, 2);
    if (c.pieces) {
      EXPECT_EQ(int(pieces.size()), c.pieces);
    } else {
      EXPECT_GT(pieces.size(), 2u);
    }
    std::set<qsizetype> unitStarts;
    for (const LyricEvent& e : tl.Units)
      if (e.Line == 2) unitStarts.insert(e.Column);  // the made lines are all in one unit each
    int least = LyricsRenderer::kFontWidth;
    QString drawn;
    for (const LinePiece& p : pieces) {
      least = std::min(least, p.FontWidth);
      drawn += tl.Lines[2].mid(p.Start, p.End - p.Start);
      if (c.atSyllables) {
        EXPECT_TRUE(unitStarts.count(p.Start)) << "a break at " << p.Start;
      }
    }
    EXPECT_GE(least, LyricsRenderer::kLeastFontWidth);
    EXPECT_EQ(least < LyricsRenderer::kFontWidth, c.squeezed);
    // Nothing but the spaces at the breaks is left out.
    QString words = tl.Lines[2];
    EXPECT_EQ(drawn.remove(u' '), words.remove(u' '));

    testing::LineWalk walk(r);
    const std::set<qsizetype> seen = walk.walk(tl, 2);
    for (const LinePiece& p : pieces) EXPECT_TRUE(seen.count(p.Start)) << "piece at " << p.Start;
    const LyricEvent& last = tl.Units[tl.Units.size() - 2];  // line 2's, before AFTER
    const QImage page = r.TypeItX5Pic(tl, 2, last.Text, last.Column);
    page.save(QString::fromStdString(
        (testing::artifactsDir() / (std::string("wrapped_") + c.what + ".png")).string()));
  }
}

TEST_F(WrappedPane, TheSungPartStaysLitAcrossTheBreak) {
  const LyricsRenderer r;
  // Line 2 breaks after TONIGHT: its pieces are rows 2 and 3, one pair.
  const LyricTimeline tl = wordTimeline({"FIRST", kJustFitting + " AND THE MOON IS BRIGHT"});
  ASSERT_EQ(r.pieces(tl, 2).size(), 2u);
  auto unit = [&](const QString& text) {
    for (const LyricEvent& e : tl.Units)
      if (e.Line == 2 && e.Text == text) return e;
    ADD_FAILURE() << "no unit " << text.toStdString();
    return LyricEvent{};
  };

  // The last word of the first piece: lit where it is drawn, the second piece all unsung.
  const LyricEvent tonight = unit("TONIGHT ");
  const QImage before = r.TypeItX5Pic(tl, 2, tonight.Text, tonight.Column);
  const auto layBefore = r.layout(tl, 2, tonight.Text, tonight.Column);
  ASSERT_EQ(layBefore[0].Y, 130);
  EXPECT_EQ(layBefore[0].Text, kJustFitting);
  EXPECT_EQ(inkIn(before, band(130), r.colors().Background, black).count, 0);
  EXPECT_GT(inkIn(before, band(130), r.colors().Background, red).count, 500);
  EXPECT_EQ(inkIn(before, band(160), r.colors().Background, red).count, 0);
  EXPECT_GT(inkIn(before, band(160), r.colors().Background, black).count, 100);

  // On the second piece: the first stays red to its end, the second is lit up to MOON.
  const LyricEvent moon = unit("MOON ");
  const QImage after = r.TypeItX5Pic(tl, 2, moon.Text, moon.Column);
  const auto lay = r.layout(tl, 2, moon.Text, moon.Column);
  EXPECT_EQ(lay[0].Text, kJustFitting);
  EXPECT_EQ(lay[1].Text, "AND THE MOON IS BRIGHT");
  EXPECT_EQ(lay[1].Sung, "AND THE MOON ");
  const Ink firstRed = inkIn(after, band(130), r.colors().Background, red);
  EXPECT_EQ(inkIn(after, band(130), r.colors().Background, black).count, 0);
  EXPECT_EQ(firstRed.count, inkIn(before, band(130), r.colors().Background, red).count);
  const Ink secondRed = inkIn(after, band(160), r.colors().Background, red);
  const Ink secondBlack = inkIn(after, band(160), r.colors().Background, black);
  const double moonEnd = LyricsRenderer::kLeft + r.textWidth("AND THE MOON", 16);
  EXPECT_NEAR(secondRed.right, moonEnd, 4);
  EXPECT_GT(secondBlack.left, moonEnd);
  // The next pair, in the upper half, starts with the line after.
  EXPECT_EQ(lay[2].Y, 40);
  EXPECT_EQ(lay[2].Line, -1) << "the end marker";
}

TEST_F(WrappedPane, AWrappedLineTakesAPairOfItsOwn) {
  const LyricsRenderer r;
  // Line 1 (three pieces) would start a pair's second row: that row stays blank, line 1
  // takes rows 2 and 3 and shows two pieces there, and line 2 starts the next pair.
  LyricTimeline tl;
  for (int n = 40; n < 200 && r.pieces(tl, 1).size() != 3; n += 4)
    tl = wordTimeline({longLine(n), "TWO", "THREE", "FOUR"});
  const std::vector<LinePiece> pieces = r.pieces(tl, 1);
  ASSERT_EQ(pieces.size(), 3u);
  const QColor white{255, 255, 255};
  struct Case {
    int line;
    int piece;  // the first unit on this piece of the line; -1: the page before any unit
    std::array<int, 4> lines;
    std::array<int, 4> shown;  // the piece of line 1 in each slot; -1: none
    std::array<int, 4> ys;
    std::array<QColor, 4> colors;
  };
  const Case cases[] = {
      {0, -1, {0, -1, 1, 1}, {-1, -1, 0, 1}, {40, 70, 130, 160}, {black, black, white, white}},
      {1, 0, {1, 1, 2, 3}, {0, 1, -1, -1}, {130, 160, 40, 70}, {black, black, white, white}},
      {1, 1, {1, 1, 2, 3}, {1, 2, -1, -1}, {130, 160, 40, 70}, {black, black, white, white}},
      {1, 2, {1, 1, 2, 3}, {1, 2, -1, -1}, {130, 160, 40, 70}, {red, black, white, white}},
      {2, 0, {2, 3, 4, -1}, {-1, -1, -1, -1}, {40, 70, 130, 160}, {black, black, white, white}},
      {3, 0, {2, 3, 4, -1}, {-1, -1, -1, -1}, {40, 70, 130, 160}, {red, black, white, white}},
      {4, 0, {4, -1, -1, -1}, {-1, -1, -1, -1}, {130, 160, 40, 70}, {black, black, white, white}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line " << c.line << " piece " << c.piece);
    LyricEvent unit;
    for (const LyricEvent& e : tl.Units)
      if (c.piece >= 0 && e.Line == c.line &&
          (c.line != 1 || e.Column >= pieces[size_t(c.piece)].Start)) {
        unit = e;
        break;
      }
    const auto lay = r.layout(tl, int16_t(c.line), unit.Text, unit.Column);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(lay[s].Line, c.lines[s]) << "slot " << s;
      if (c.shown[s] >= 0) {
        EXPECT_EQ(lay[s].Start, pieces[size_t(c.shown[s])].Start) << "slot " << s;
      }
      EXPECT_EQ(lay[s].Y, c.ys[s]) << "slot " << s;
      EXPECT_EQ(lay[s].Color, c.colors[s]) << "slot " << s;
    }
  }
}

TEST_F(WrappedPane, TheLineSungIsShownInItsPairWhicheverPieceIsSung) {
  const LyricsRenderer r;
  const QString two = kJustFitting + " AND THE MOON IS BRIGHT";
  const QString five = longLine(150);
  ASSERT_EQ(r.pieces(wordTimeline({two}), 1).size(), 2u);
  ASSERT_GT(r.pieces(wordTimeline({five}), 1).size(), 4u);
  struct Song {
    const char* what;
    QStringList lines;
  };
  const Song songs[] = {
      {"two pieces starting a pair", {"ONE", two, "AFTER"}},
      {"two pieces after a line of the pair", {two, "AFTER", "MORE"}},
      {"the song as found",
       {"DIN DON DAN", "SUONA LE CAMPANE, SUONA LE CAMPANE, SUONA LE CAMPANE", "DIN DON DAN"}},
      {"five pieces", {"ONE", "TWO", five, "AFTER"}},
      {"wrapped lines one after another", {two, two, "ONE", five, two}},
  };
  for (const Song& song : songs) {
    SCOPED_TRACE(song.what);
    const LyricTimeline tl = wordTimeline(song.lines);
    for (const LyricEvent& e : tl.Units) {
      SCOPED_TRACE(::testing::Message()
                   << "line " << e.Line << " '" << e.Text.toStdString() << "' @" << e.Column);
      const std::vector<LinePiece> pieces = r.pieces(tl, e.Line);
      const int n = int(pieces.size());
      int sung = 0;
      for (int k = 0; k < n; ++k)
        if (pieces[size_t(k)].Start <= e.Column) sung = k;
      // The piece sung and the one after it, or the one before it at the line's end.
      const int from = n <= 2 ? 0 : std::min(sung, n - 2);
      const auto lay = r.layout(tl, e.Line, e.Text, e.Column);
      std::vector<qsizetype> shown;
      for (int s = 0; s < 4; ++s)
        if (lay[s].Line == e.Line) {
          EXPECT_LT(s, 2) << "a piece of the line sung in the next pair";
          shown.push_back(lay[s].Start);
        }
      std::vector<qsizetype> want;
      for (int k = from; k < std::min(n, from + 2); ++k) want.push_back(pieces[size_t(k)].Start);
      EXPECT_EQ(shown, want);
      if (::testing::Test::HasFailure()) return;
    }
    testing::LineWalk walk(r);
    for (int line = 1; line < tl.Lines.size(); ++line) walk.walk(tl, line);
  }
}

}  // namespace
}  // namespace quorvel
