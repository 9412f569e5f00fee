// A real song that holds all its words on one line: read as the player reads it at load, the
// line is drawn piece by piece, every piece whole inside the pane and lit as it is sung.
#include <QTextStream>

#include "cli/cmd_song.h"
#include "lyrics/lyrics_renderer.h"
#include "pane_ink.h"
#include "testdata.h"

namespace quorvel {
namespace {

TEST(LongLineFile, EveryPieceOfTheOneLineIsDrawnWhole) {
  QUORVEL_REQUIRE_TESTDATA();
  const auto file = testing::testdataFile("midi/dwm__BON_JOVI.Its_my_life_K.mid");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " not found";
  testing::guiApp();

  QString out, err;
  QTextStream o(&out), e(&err);
  cli::CliIo io{o, e};
  cli::SongLoad song;
  ASSERT_EQ(cli::loadSongArgument(io, "lyrics", {QString::fromStdString(file.string())}, song), 0)
      << err.toStdString();
  const LyricTimeline& tl = song.timeline;
  ASSERT_TRUE(tl.Ready);
  ASSERT_EQ(tl.LastLine, 1) << "the whole song on line 1";
  ASSERT_GT(tl.Lines[1].size(), 1000);

  const LyricsRenderer r;
  const std::vector<LinePiece> pieces = r.pieces(tl, 1);
  EXPECT_GT(pieces.size(), 30u);
  for (const LinePiece& p : pieces) EXPECT_EQ(p.FontWidth, LyricsRenderer::kFontWidth);

  testing::LineWalk walk(r);
  const std::set<qsizetype> seen = walk.walk(tl, 1);
  for (const LinePiece& p : pieces)
    EXPECT_TRUE(seen.count(p.Start))
        << "piece '" << tl.Lines[1].mid(p.Start, p.End - p.Start).toStdString() << "' not drawn";
}

}  // namespace
}  // namespace quorvel
