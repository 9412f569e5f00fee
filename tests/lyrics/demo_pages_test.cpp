// Every page of a song whose lines all fit the pane (the demo song in a wide pane) drawn pixel for
// pixel as the renderer drew it before wrapped lines kept to pairs of their own: the pages' digests
// are in tests/lyrics/fitting/demo_pages.txt, written by the earlier renderer with
// QUORVEL_WRITE_FITTING_PAGES set.
#include <QCryptographicHash>
#include <QFile>
#include <QFontInfo>
#include <QTextStream>

#include "cli/cmd_song.h"
#include "lyrics/lyrics_renderer.h"
#include "pane_ink.h"
#include "testdata.h"

namespace quorvel {
namespace {

QByteArray digest(const QImage& page) {
  const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
  QCryptographicHash h(QCryptographicHash::Sha1);
  for (int y = 0; y < rgb.height(); ++y)
    h.addData(QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3));
  return h.result().toHex();
}

TEST(DemoPages, EveryPageOfASongWhoseLinesFitDrawnAsBefore) {
  testing::guiApp();
  // A pane wide enough for every line of the demo song (its refrain wraps in the window's).
  const LyricsRenderer r(QSize(1000, kLyricsPaneSize.height()));
  if (QFontInfo(r.font()).family() != QStringLiteral("DejaVu Sans"))
    GTEST_SKIP() << "the digests are of pages drawn in DejaVu Sans (fonts-dejavu-core)";
  QString out, err;
  QTextStream o(&out), e(&err);
  cli::CliIo io{o, e};
  cli::SongLoad song;
  ASSERT_EQ(
      cli::loadSongArgument(
          io, "lyrics", {QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar")}, song),
      0)
      << err.toStdString();
  const LyricTimeline& tl = song.timeline;
  ASSERT_TRUE(tl.Ready);

  // The page before the first unit, one per unit, and two past the last line.
  std::vector<QByteArray> pages{digest(r.TypeItX5Pic(tl, 0, {}, 0))};
  for (const LyricEvent& u : tl.Units)
    pages.push_back(digest(r.TypeItX5Pic(tl, u.Line, u.Text, u.Column)));
  for (int past = 1; past <= 2; ++past)
    pages.push_back(digest(r.TypeItX5Pic(tl, int16_t(tl.LastLine + past), {}, 0)));

  QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/lyrics/fitting/demo_pages.txt"));
  if (qEnvironmentVariableIsSet("QUORVEL_WRITE_FITTING_PAGES")) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray& p : pages) file.write(p + '\n');
    return;
  }
  for (int line = 0; line <= tl.LastLine; ++line)
    ASSERT_EQ(r.pieces(tl, line).size(), 1u) << "line " << line << " does not fit";
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no digests";
  QList<QByteArray> want = file.readAll().split('\n');
  want.removeAll(QByteArray());
  ASSERT_EQ(qsizetype(pages.size()), want.size());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], want[qsizetype(i)]) << "page " << i;
}

}  // namespace
}  // namespace quorvel
