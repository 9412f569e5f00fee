// Pages whose lines all fit the pane, compared pixel for pixel with the pages the renderer
// drew before lines could wrap (tests/lyrics/fitting/*.png). With QUORVEL_WRITE_FITTING_PAGES
// set the pages are written there instead.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QImage>

#include "lyrics/lyrics_renderer.h"
#include "pane_ink.h"
#include "testdata.h"

namespace quorvel {
namespace {

// Builds a timeline without units: the renderer is handed the line, syllable and column directly,
// so the line texts are enough here. LastLine is an index, so the seven entries of song() give 6.
LyricTimeline lines(const QStringList& l) {
  LyricTimeline tl;
  tl.Lines = l;
  tl.LineTexts = l;
  tl.LastLine = int16_t(l.size() - 1);
  tl.Ready = true;
  return tl;
}

// The longest line of these words that fits, and the same with a letter more.
const QString kJustFitting = QStringLiteral("WE SING UNDER THE STARS TONIGHT");

const LyricTimeline& song() {
  static const LyricTimeline tl = lines({
      "",
      "HELLO WORLD, THE NIGHT IS YOUNG ",
      "SING IT LOUD AND SING IT LONG",
      QString::fromUtf8("PERCHÉ LA NOTTE È GIÀ QUI"),
      "ONE MORE LINE",
      "LA LA LA",
      kJustFitting,
  });
  return tl;
}

struct Page {
  const char* name;
  int line;
  QString text;
  int column;
};

const Page kPages[] = {
    {"first_plain", 0, "", 0},
    {"odd_part_way", 1, "NIGHT ", 17},
    {"even_lower_half", 2, "LOUD ", 8},
    {"odd_lower_half", 3, QString::fromUtf8("GIÀ "), 18},
    {"upper_with_end_marker", 5, "LA ", 3},
    {"just_fitting_then_marker", 6, "UNDER ", 8},
    {"past_the_end", 7, "", 0},
    {"line_end_sung", 1, "YOUNG ", 26},
};

TEST(FittingPages, DrawnAsBeforeLinesCouldWrap) {
  testing::guiApp();
  const LyricsRenderer r;
  // Glyph shapes and widths come from the font, so with another family the pixel comparison would
  // say nothing about the layout.
  if (QFontInfo(r.font()).family() != QStringLiteral("DejaVu Sans"))
    GTEST_SKIP() << "the reference pages are drawn in DejaVu Sans (fonts-dejavu-core), not "
                 << QFontInfo(r.font()).family().toStdString();
  // Proves that the constant still sits at the limit: it fits to the right of the left margin, and
  // one letter more does not. Otherwise the just_fitting page would no longer test the edge.
  ASSERT_LE(r.textWidth(kJustFitting, LyricsRenderer::kFontWidth),
            kLyricsPaneSize.width() - LyricsRenderer::kLeft);
  ASSERT_GT(r.textWidth(kJustFitting + u'S', LyricsRenderer::kFontWidth),
            kLyricsPaneSize.width() - LyricsRenderer::kLeft);

  const QDir folder(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/lyrics/fitting"));
  // In write mode the loop saves the pages and skips the comparison, so such a run passes without
  // checking any pixel against a reference.
  const bool write = qEnvironmentVariableIsSet("QUORVEL_WRITE_FITTING_PAGES");
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.name);
    const QImage page = r.TypeItX5Pic(song(), int16_t(p.line), p.text, p.column);
    const QString file = folder.filePath(QString::fromLatin1(p.name) + ".png");
    if (write) {
      ASSERT_TRUE(QDir().mkpath(folder.path()));
      ASSERT_TRUE(page.save(file));
      continue;
    }
    // RGB32 lets the rows be read as QRgb arrays below, whatever format the PNG loads in. A file
    // that cannot be read stays a null image through the conversion and is caught by the next
    // check.
    const QImage want = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull()) << "no reference page " << file.toStdString();
    // The loops take their bounds from `page` but also index `want`, so the sizes must agree
    // first.
    ASSERT_EQ(page.size(), want.size());
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < page.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(page.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
      // Only red, green and blue are compared, as the fourth byte of an RGB32 pixel carries no
      // colour.
      for (int x = 0; x < page.width(); ++x)
        if (qRgb(qRed(a[x]), qGreen(a[x]), qBlue(a[x])) !=
            qRgb(qRed(b[x]), qGreen(b[x]), qBlue(b[x]))) {
          if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    if (differing)
      page.save(QString::fromStdString(
          (testing::artifactsDir() / (std::string("fitting_") + p.name + ".png")).string()));
    EXPECT_EQ(differing, 0) << "first at " << firstX << ", " << firstY;
  }
}

}  // namespace
}  // namespace quorvel
