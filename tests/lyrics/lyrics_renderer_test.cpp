/*
 * Checks the renderer in two stages: first the layout it computes for a line, syllable and column,
 * then the pixels of the page drawn from the same arguments. The pane has four slots, two for the
 * pair of lines holding the current one and two for the pair after it, and the pairs swap between
 * the upper and lower half as the song goes on. Pixel checks count exact colours in a slot's rows,
 * which ties the drawn page to the layout. The fixture supplies the Qt application that fonts
 * need.
 */
#include "lyrics/lyrics_renderer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "testdata.h"

namespace quorvel {
namespace {

class Renderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals of this function.
    static int argc = 1;
    static char arg0[] = "lyrics_renderer_test";
    static char* argv[] = {arg0, nullptr};
    // An application that already exists is used as it is. app_ then stays null, and the teardown
    // deletes nothing it did not create.
    if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static inline QGuiApplication* app_ = nullptr;

  static LyricTimeline lines(const QStringList& l) {
    LyricTimeline tl;
    tl.Lines = l;
    tl.LineTexts = l;
    tl.LastLine = int16_t(l.size() - 1);
    tl.Ready = true;
    return tl;
  }

  // Pixels of exactly `c` in the rows [y, y + h) of the text area.
  struct Ink {
    // The bounds start inside out, so the first pixel found sets all four. With a count of 0 they
    // mean nothing, which is why tests check the count first.
    int count = 0, left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
  };
  // Matches the colour exactly, so pixels blended at a glyph's edge are not counted. Rows outside
  // the image are clipped off.
  static Ink ink(const QImage& img, int y, int h, QColor c) {
    Ink r;
    for (int yy = std::max(0, y); yy < std::min(img.height(), y + h); ++yy)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, yy) == c) {
          ++r.count;
          r.left = std::min(r.left, x);
          r.right = std::max(r.right, x);
          r.top = std::min(r.top, yy);
          r.bottom = std::max(r.bottom, yy);
        }
    return r;
  }
  // Any pixel that is not the background in rows [y, y + h).
  static bool blank(const QImage& img, int y, int h) {
    // Rows are not clipped here, unlike in ink(), so the range must lie inside the image.
    for (int yy = y; yy < y + h; ++yy)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, yy) != QColor(64, 64, 64)) return false;
    return true;
  }

  const QColor red{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255};
};

TEST_F(Renderer, SlotTable) {
  LyricsRenderer r;
  const LyricTimeline four = lines({"", "LINE ONE", "LINE TWO", "LINE THREE", "LINE FOUR"});
  struct Case {
    // `o` is the current line. The arrays go by slot, not from top to bottom: slots 0 and 1 are
    // the current pair, 2 and 3 the next, so for o = 6 the first two are the lower ones.
    int o;
    LyricTimeline tl;
    QString text;
    int column;
    std::array<QString, 4> texts;
    std::array<int, 4> ys;
    std::array<QColor, 4> colors;
    QString sungA, sungB;
  };
  const LyricTimeline six = lines({"", "1", "2", "3", "LINE FOUR", "LA LA LA"});
  const LyricTimeline seven = lines({"", "1", "2", "3", "4", "5", "SEVENTH LINE"});
  const Case cases[] = {
      {0,
       four,
       "",
       0,
       {"", "LINE ONE", "LINE TWO", "LINE THREE"},
       {40, 70, 130, 160},
       {black, black, white, white},
       "",
       ""},
      {5,
       six,
       "LA",
       3,
       {"LINE FOUR", "LA LA LA", kLyricsEndMarker, ""},
       {40, 70, 130, 160},
       {red, black, white, white},
       "",
       "LA LA"},
      {6,
       seven,
       "SEVENTH",
       0,
       {"SEVENTH LINE", kLyricsEndMarker, "", ""},
       {130, 160, 40, 70},
       {black, black, white, white},
       "SEVENTH",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "o = " << c.o);
    const auto lay = r.layout(c.tl, int16_t(c.o), c.text, c.column);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(lay[s].Text, c.texts[s]) << "slot " << s;
      EXPECT_EQ(lay[s].Y, c.ys[s]) << "slot " << s;
      EXPECT_EQ(lay[s].Color, c.colors[s]) << "slot " << s;
    }
    EXPECT_EQ(lay[0].Sung, c.sungA);
    EXPECT_EQ(lay[1].Sung, c.sungB);

    // The same on the drawn pane: each slot's colour in its band, blank where no text is.
    const QImage img = r.TypeItX5Pic(c.tl, int16_t(c.o), c.text, c.column);
    ASSERT_EQ(img.size(), kLyricsPaneSize);
    img.save(QString::fromStdString(
        (testing::artifactsDir() / ("lyrics_pane_o" + std::to_string(c.o) + ".png")).string()));
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(::testing::Message() << "slot " << s);
      if (c.texts[s].isEmpty()) {
        // Slots in a pair are 30 rows apart, so 28 rows stop short of the next slot's text; 32
        // would reach into it.
        EXPECT_TRUE(blank(img, c.ys[s], 28));
        continue;
      }
      // The slot's own colour is still found on a partly sung line, because in these cases some of
      // its text remains unsung.
      const Ink own = ink(img, c.ys[s], 32, c.colors[s]);
      EXPECT_GT(own.count, 20);
      EXPECT_GE(own.left, LyricsRenderer::kLeft - 1);
      EXPECT_GE(own.top, c.ys[s]);
    }
    if (c.o == 0) {
      EXPECT_TRUE(blank(img, 0, 68));  // line 0 is blank
    }
  }
}

TEST_F(Renderer, SungPartOverTheCurrentLine) {
  LyricsRenderer r;
  const LyricTimeline tl = lines({"", "LA LA LA", "NEXT"});
  // o = 1: slot B at y 70 holds line 1; the sung part "LA LA" is red, the rest black.
  const QImage img = r.TypeItX5Pic(tl, 1, "LA", 3);
  const Ink sung = ink(img, 70, 32, red);
  const Ink rest = ink(img, 70, 32, black);
  ASSERT_GT(sung.count, 20);
  ASSERT_GT(rest.count, 20);
  // Red and black must meet where "LA LA" ends: red may pass that point by less than a pixel,
  // while black may begin up to 8 pixels before it.
  const double split = LyricsRenderer::kLeft + r.textWidth("LA LA", LyricsRenderer::kFontWidth);
  EXPECT_LT(sung.right, split + 1);
  EXPECT_GT(rest.left, split - 8);
  EXPECT_GT(rest.right, sung.right);
}

TEST_F(Renderer, SungPartSearch) {
  struct Case {
    QString line, syllable;
    int column;
    QString sung;
  };
  // The result runs from the line's start to the end of the syllable found. An empty syllable is
  // found at once at 1-based place 3, leaving the two characters before it, "HE". XY is not found,
  // so column 2 plus its length 2 gives "HELL". Columns count characters: the second emoji is at
  // 3, though its UTF-16 index is 4.
  const Case cases[] = {
      {"LA LA LA", "LA", 0, "LA"},
      {"LA LA LA", "LA", 3, "LA LA"},  // search from the 1-based column finds the 2nd
      {"LA LA LA", "LA", 6, "LA LA LA"},
      {"ND|", "ND|", 0, "ND|"},
      {"", "X", 0, ""},
      {"HELLO", "", 3, "HE"},
      {"HELLO", "XY", 2, "HELL"},  // not in the line: taken at its column
      {QString::fromUtf8("A😀B😀"), QString::fromUtf8("😀"), 3, QString::fromUtf8("A😀B😀")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LyricsRenderer::sungPart(c.line, c.syllable, c.column), c.sung)
        << c.line.toStdString() << " / " << c.syllable.toStdString() << " @" << c.column;
}

TEST_F(Renderer, LinesKeepAlternatingHalves) {
  LyricsRenderer r;
  QStringList l{""};
  for (int i = 1; i <= 130; ++i) l << QString::number(i);
  const LyricTimeline tl = lines(l);
  for (int o : {123, 124, 125, 126, 127, 128}) {
    const auto lay = r.layout(tl, int16_t(o), "", 0);
    // Pairs start at even lines and change halves every two lines: 124 and 125 are in the upper
    // half, 126 and 127 in the lower, and 128 is in the upper again. For an odd line, slot 0 holds
    // the line before it.
    const bool upper = o % 4 < 2;
    EXPECT_EQ(lay[0].Y, upper ? 40 : 130) << o;
    EXPECT_EQ(lay[0].Text, QString::number(o % 2 ? o - 1 : o)) << o;
  }
}

}  // namespace
}  // namespace quorvel
