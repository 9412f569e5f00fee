// bpm on songs rendered by render: the tempo at the song's own octave, within 2 % of the
// tempo the MIDI file states. The songs beyond the demo come from the shared testdata.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

#include "cli_test_support.h"
#include "testdata.h"

namespace quorvel::cli::testing {
namespace {

const char* const kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(CliTempo, RenderedSongsAtTheirOwnTempo) {
  if (!QFileInfo::exists(kFont)) GTEST_SKIP() << kFont << " not installed";
  const QString shared = QString::fromStdString(quorvel::testing::testdataDir().string());
  const struct {
    QString file;
    double fileBpm;  // from the file's tempo event
  } songs[] = {
      {QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar"), 100.5},
      {shared + "/midi/dwm__BON_JOVI.Its_my_life_K.mid", 120.0},
      {shared + "/midi/dwm__bette_davis_eyes.mid", 115.0},
      // Ballads whose eighth notes beat strongest: the tempo is still the quarter's.
      {shared + "/midi/dwm__STEVENS.Wild_word_k.mid", 76.0},
      {shared + "/midi/dwm__BOLTON.How_i_supposed_to_live_k.mid", 71.0},
  };
  QTemporaryDir dir;
  const QString wav = dir.filePath("song.wav");
  for (const auto& s : songs) {
    SCOPED_TRACE(s.file.toStdString());
    if (!QFileInfo::exists(s.file)) continue;  // the testdata songs are optional
    const CliRun render = run({"render", s.file, "-o", wav, "--soundfont", kFont});
    ASSERT_EQ(render.code, 0) << render.err.toStdString();
    const CliRun bpm = run({"bpm", wav});
    ASSERT_EQ(bpm.code, 0) << bpm.err.toStdString();
    const double found = bpm.out.trimmed().toDouble();
    EXPECT_LE(std::fabs(found / s.fileBpm - 1.0), 0.02) << "found " << found;
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
