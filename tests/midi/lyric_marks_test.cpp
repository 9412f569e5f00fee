#include "midi/lyric_marks.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

std::vector<LyricMark> marks(std::initializer_list<const char*> texts, uint32_t step = 100) {
  std::vector<LyricMark> out;
  uint32_t tick = 0;
  for (const char* t : texts) {
    LyricMark m;
    m.Tick = tick;
    m.PosBytes = tick * 2;
    m.Text = QByteArray(t);
    out.push_back(m);
    tick += step;
  }
  return out;
}

// Only the lyric list is filled, so a case needs at least six marks to give any lines. Empty marks
// count towards the six: one case has just three with text.
LyricMarks lyricMarks(std::initializer_list<const char*> texts) {
  LyricMarks m;
  m.Opened = true;
  m.Lyrics = marks(texts);
  return m;
}

struct Unit {
  QString text;
  int column, line;
};

void expectUnits(const LyricTimeline& tl, const std::vector<Unit>& units) {
  ASSERT_EQ(tl.Units.size(), units.size() + 1);
  for (size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "unit " << i + 1);
    EXPECT_EQ(tl.Units[i + 1].Text, units[i].text);
    EXPECT_EQ(tl.Units[i + 1].Length, characterCount(units[i].text));
    EXPECT_EQ(tl.Units[i + 1].Column, units[i].column);
    EXPECT_EQ(tl.Units[i + 1].Line, units[i].line);
  }
}

TEST(LyricMarks, LineRules) {
  struct Case {
    const char* name;
    LyricMarks marks;
    std::vector<Unit> units;
    QStringList lines;
  };
  const Case cases[] = {
      {"slash, backslash and bar",
       lyricMarks({"\\hel", "lo ", "World", "/SE", "CO", "ND|"}),
       {{"HEL", 0, 1}, {"LO ", 3, 1}, {"WORLD", 6, 1}, {"SE", 0, 2}, {"CO", 2, 2}, {"ND|", 0, 3}},
       {"", "HELLO WORLD", "SECO", "ND|"}},
      {"first unit at sign, then an ordinary one continues line 1",
       lyricMarks({"@KMIDI KARAOKE", "one ", "two", "<three", "four", "five"}),
       {{"", 0, 1}, {"ONE ", 0, 1}, {"TWO", 4, 1}, {"THREE", 0, 2}, {"FOUR", 5, 2}, {"FIVE", 9, 2}},
       {"", "ONE TWO", "THREEFOURFIVE"}},
      {"a lone slash adds an empty unit on a new line; later at signs are empty",
       lyricMarks({"a", "/", "b", "@T title", "c", "d"}),
       {{"A", 0, 1}, {"", 0, 2}, {"B", 0, 2}, {"", 1, 2}, {"C", 1, 2}, {"D", 2, 2}},
       {"", "A", "BCD"}},
      {"empty marks add nothing; the first unit after them starts line 1",
       lyricMarks({"", "x", "", "y", "", "z", ""}),
       {{"X", 0, 1}, {"Y", 1, 1}, {"Z", 2, 1}},
       {"", "XYZ"}},
      {"CR and LF: a leading one starts a line, a trailing one breaks before the next",
       lyricMarks({"\rOne ", "two\r\n", "three", "\n", "four", "\r/five", "six\r", "/seven"}),
       {{"ONE ", 0, 1},
        {"TWO", 4, 1},
        {"THREE", 0, 2},
        {"FOUR", 0, 3},
        {"FIVE", 0, 4},
        {"SIX", 4, 4},
        {"SEVEN", 0, 5}},
       {"", "ONE TWO", "THREE", "FOUR", "FIVESIX", "SEVEN"}},
      {"an empty @ unit passes a pending break on",
       lyricMarks({"title\n", "@T x", "one", "two", "three", "four"}),
       {{"TITLE", 0, 1},
        {"", 5, 1},
        {"ONE", 0, 2},
        {"TWO", 3, 2},
        {"THREE", 6, 2},
        {"FOUR", 11, 2}},
       {"", "TITLE", "ONETWOTHREEFOUR"}},
      {"upper case keeps one character per character",
       lyricMarks({"stra\xC3\x9F"
                   "e",
                   "gr\xFC\xDF", "x", "y", "z", "w"}),
       {{QString::fromUtf8("STRAßE"), 0, 1},
        {QString::fromUtf8("GRÜß"), 6, 1},
        {"X", 10, 1},
        {"Y", 11, 1},
        {"Z", 12, 1},
        {"W", 13, 1}},
       {"", QString::fromUtf8("STRAßEGRÜßXYZW")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PreparedWords w = PrepareWordsForDisplay(c.marks, 1.0);
    EXPECT_TRUE(w.Timeline.Ready);
    EXPECT_FALSE(w.StopHighlighterAndClear);
    expectUnits(w.Timeline, c.units);
    EXPECT_EQ(w.Timeline.Lines, c.lines);
    EXPECT_EQ(w.Timeline.LineTexts, c.lines);
    EXPECT_EQ(w.Timeline.LastLine, c.lines.size() - 1);
    const LyricEvent& p = w.Timeline.Units[0];
    EXPECT_EQ(p.Time, 0);
    EXPECT_EQ(p.Length, 42);
    EXPECT_EQ(p.Text, "");
  }
}

TEST(LyricMarks, TimesAreTicksTimesMsPerTick) {
  LyricMarks m = lyricMarks({"a", "b", "c", "d", "e", "f"});
  // The fourth mark becomes unit 4, after the placeholder. At 500000 / 120 / 4000 = 1.0417 ms a
  // tick, tick 480 is at 500 ms.
  m.Lyrics[3].Tick = 480;
  const LyricTimeline tl = ScanLyricMarks(m, 500000.0 / 120 / 4000);
  EXPECT_DOUBLE_EQ(tl.Units[4].Time, 500.0);
  EXPECT_DOUBLE_EQ(tl.Units[4].TimeCopy, 500.0);
  EXPECT_DOUBLE_EQ(tl.Units[2].Time, 100 * 500000.0 / 120 / 4000);
}

TEST(LyricMarks, LyricOrTextChoice) {
  auto n = [](int count, const char* text) {
    std::vector<const char*> v(size_t(count), text);
    std::vector<LyricMark> out;
    for (size_t i = 0; i < v.size(); ++i) out.push_back({0, 0, uint32_t(i), v[i]});
    return out;
  };
  struct Case {
    int lyrics, texts;
    bool opened;
    LyricMarkKind kind;
  };
  // Six lyric marks or 21 text marks are the least that will do, with lyrics tried first; 5 and 6,
  // 20 and 21 lie on either side of each limit. Marks that were not opened have no kind, whatever
  // the lists hold.
  const Case cases[] = {
      {6, 0, true, LyricMarkKind::Lyric},   {6, 30, true, LyricMarkKind::Lyric},
      {5, 0, true, LyricMarkKind::None},    {5, 21, true, LyricMarkKind::Text},
      {0, 20, true, LyricMarkKind::None},   {0, 21, true, LyricMarkKind::Text},
      {10, 30, false, LyricMarkKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lyrics << " lyric, " << c.texts << " text marks");
    LyricMarks m;
    m.Opened = c.opened;
    m.Lyrics = n(c.lyrics, "ly");
    m.Texts = n(c.texts, "tx");
    EXPECT_EQ(chooseMarkKind(m), c.kind);
    const PreparedWords w = PrepareWordsForDisplay(m, 1.0);
    EXPECT_EQ(w.Timeline.Ready, c.kind != LyricMarkKind::None);
    EXPECT_EQ(w.StopHighlighterAndClear, c.kind == LyricMarkKind::None);
    if (c.kind == LyricMarkKind::None) {
      EXPECT_EQ(w.Timeline.Units.size(), 1u);
      EXPECT_EQ(w.Timeline.Lines, QStringList{""});
    } else {
      EXPECT_EQ(w.Timeline.Units[1].Text, c.kind == LyricMarkKind::Lyric ? "LY" : "TX");
    }
  }
}

TEST(LyricMarks, AtMost851Units) {
  LyricMarks m;
  m.Opened = true;
  for (uint32_t i = 0; i < 1000; ++i) m.Lyrics.push_back({0, i, i, i % 10 == 9 ? "/w" : "w"});
  m.Lyrics[3].Text.clear();  // skipped, so one more mark is used
  const LyricTimeline tl = PrepareWordsForDisplay(m, 1.0).Timeline;
  // The limit does not count the placeholder, hence 852. The last unit comes from the mark at tick
  // 851 and not 850, because the emptied mark at index 3 gave no unit.
  ASSERT_EQ(tl.Units.size(), 852u);
  EXPECT_EQ(tl.Units.back().Time, 851);
  EXPECT_EQ(tl.LastLine, tl.Units.back().Line);
}

}  // namespace
}  // namespace quorvel
