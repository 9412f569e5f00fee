// The high-contrast lyric colours: every text at least 4.5 : 1 against its background by the
// WCAG relative luminance, and sung, unsung and next-pair text told apart on a drawn page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lyrics/lyrics_renderer.h"
#include "pane_ink.h"

namespace quorvel {
namespace {

double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(LyricColours, HighContrastTextIsReadableAndToldApart) {
  // The formula itself, on its known points.
  EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast(QColor(0, 0, 0), QColor(64, 64, 64)), 2.03, 0.01);

  const LyricColors c = highContrastLyricColors();
  struct Text {
    const char* what;
    QColor color;
  };
  const Text texts[] = {
      {"sung", c.SungColor}, {"unsung", c.UnsungColor}, {"next pair", c.NextColor}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.what);
    EXPECT_GE(contrast(t.color, c.Background), 4.5);
  }
  // Told apart by hue where not by lightness: some channel differs by well over a third.
  for (const Text& a : texts)
    for (const Text& b : texts) {
      if (&a == &b) continue;
      const int most = std::max({std::abs(a.color.red() - b.color.red()),
                                 std::abs(a.color.green() - b.color.green()),
                                 std::abs(a.color.blue() - b.color.blue())});
      EXPECT_GE(most, 100) << a.what << " and " << b.what;
    }

  // A page part-way through a line draws each in its colour, on the scheme's background.
  testing::guiApp();
  const LyricsRenderer r(kLyricsPaneSize, c);
  const LyricTimeline tl = testing::wordTimeline({"SING IT LOUD", "AND LONG", "THE NEXT PAIR"});
  const LyricEvent& it = *std::find_if(tl.Units.begin(), tl.Units.end(),
                                       [](const LyricEvent& e) { return e.Text == "IT "; });
  const QImage page = r.TypeItX5Pic(tl, it.Line, it.Text, it.Column);
  EXPECT_EQ(page.pixelColor(0, 0), c.Background);
  for (const Text& t : texts) {
    SCOPED_TRACE(t.what);
    EXPECT_GT(testing::inkIn(page, {0, page.height()}, c.Background, t.color).count, 100);
  }
}

}  // namespace
}  // namespace quorvel
