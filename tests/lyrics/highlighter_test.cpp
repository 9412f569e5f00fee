/*
 * Drives the highlighter with hand-picked clock values instead of a running timer. The caller owns
 * the index of the next unit and passes it to Timer1, which advances it and returns a step when
 * there is a page to draw. The highlighter itself keeps CurrentLine and ClockStarted, and the
 * latter outlives a song, so a second song in the same run starts differently from the first.
 */
#include "lyrics/highlighter.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

LyricTimeline threeEvents() {
  LyricTimeline tl;
  for (int i = 1; i <= 3; ++i) {
    LyricEvent e;
    e.Time = e.TimeCopy = 1000.0 * i;
    e.Text = QString("S%1").arg(i);
    e.Length = 2;
    e.Column = 2 * (i - 1);
    e.Line = 1;
    tl.Units.push_back(e);
  }
  tl.Lines = {"", "S1S2S3"};
  tl.LineTexts = tl.Lines;
  tl.LastLine = 1;
  tl.Ready = true;
  return tl;
}

TEST(Highlighter, WalksTheTimelineOneUnitPerTick) {
  const LyricTimeline tl = threeEvents();
  LyricHighlighter h;
  int32_t next = 0;
  // (clock, unit drawn or -1, NextUnit afterwards)
  struct Step {
    double clock;
    int drawn;
    int next;
  };
  // At 5000 units 2 and 3 are both overdue, yet they take two ticks. Once the index reaches 4,
  // past the last unit, further ticks draw nothing and leave it there.
  const Step steps[] = {
      {0, 0, 1},  // first tick of the run: the placeholder page at once
      {999, -1, 1}, {1000, 1, 2},  {1000, -1, 2}, {5000, 2, 3},  // late: one unit per tick
      {5000, 3, 4}, {9000, -1, 4}, {9000, -1, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "clock " << s.clock);
    const auto step = h.Timer1(tl, s.clock, next);
    EXPECT_EQ(step ? step->Unit : -1, s.drawn);
    EXPECT_EQ(next, s.next);
    if (step) {
      EXPECT_EQ(step->Text, tl.Units[size_t(s.drawn)].Text);
      EXPECT_EQ(step->Column, tl.Units[size_t(s.drawn)].Column);
      EXPECT_EQ(h.CurrentLine, tl.Units[size_t(s.drawn)].Line);
    }
  }
  EXPECT_TRUE(h.ClockStarted);

  // The next song in the same run waits for its first event.
  next = 0;
  // ClockStarted is still set from the first song, so the placeholder page is skipped, though the
  // index moves from 0 to 1 all the same.
  EXPECT_FALSE(h.Timer1(tl, 0, next));
  EXPECT_EQ(next, 1);
  EXPECT_EQ(h.Timer1(tl, 1000, next)->Unit, 1);
}

TEST(Highlighter, EmptyTimelineDrawsNothingAfterTheFirstPage) {
  LyricTimeline empty;
  LyricHighlighter h;
  // Set by hand to stand for a run whose first page has already been drawn.
  h.ClockStarted = true;
  int32_t next = 0;
  EXPECT_FALSE(h.Timer1(empty, 1e9, next));
  EXPECT_EQ(next, 1);
}

TEST(Highlighter, LyricClock) {
  // With true the clock is ticks times ms per tick, 480 * 1.041666... = 500, and the 99 is
  // ignored. With false it is the seconds in whole ms, cut and not rounded: 1.23456 gives 1234 and
  // 0.0009 gives 0.
  EXPECT_DOUBLE_EQ(LyricHighlighter::lyricClockMs(true, 480, 500000.0 / 120 / 4000, 99), 500.0);
  EXPECT_EQ(LyricHighlighter::lyricClockMs(false, 480, 1.0, 1.23456), 1234.0);
  EXPECT_EQ(LyricHighlighter::lyricClockMs(false, 0, 1.0, 0.0009), 0.0);
}

}  // namespace
}  // namespace quorvel
