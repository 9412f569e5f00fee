#include "midi/karaoke_load.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <filesystem>

#include "odd_files.h"
#include "platform/audio/quorvel_audio.h"
#include "smf_writer.h"
#include "testdata.h"

namespace quorvel {
namespace {

class KaraokeLoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BASS_Init(0, 44100, 0, nullptr, nullptr); }
  static void TearDownTestSuite() { BASS_Free(); }
  static QString file(const char* name) {
    return QString::fromStdString(testing::testdataFile(std::string("midi/") + name).string());
  }
};

TEST_F(KaraokeLoadTest, SmallLyricFile) {
  QUORVEL_REQUIRE_TESTDATA();
  const KaraokeLoad load = GetKaraoke(file("midifilejs__MIDIOkFormat1-lyrics.mid"));
  const LyricTimeline& tl = load.Words.Timeline;
  ASSERT_TRUE(tl.Ready);
  EXPECT_EQ(tl.Lines, (QStringList{"", "HELLO", "KARAOKE"}));
  EXPECT_EQ(tl.LineTexts, tl.Lines);
  EXPECT_EQ(tl.LastLine, 2);
  ASSERT_EQ(tl.Units.size(), 7u);
  EXPECT_NEAR(tl.Units[2].Time, 666.67, 0.01);  // 128 ticks at 120 bpm, 96 per quarter
  EXPECT_EQ(tl.Units[3].Text, "KA");
  EXPECT_EQ(tl.Units[3].Line, 2);
}

TEST_F(KaraokeLoadTest, TextMarksAndCarriageReturns) {
  QUORVEL_REQUIRE_TESTDATA();
  // Text events only: the @ lines become empty units, "\" starts the sung lines.
  const LyricTimeline kar = GetKaraoke(file("jazzsoft__test-karaoke-kar.mid")).Words.Timeline;
  ASSERT_TRUE(kar.Ready);
  EXPECT_EQ(kar.Lines[1], "TESTING KARAOKE IN .KAR FORMAT.");
  EXPECT_EQ(kar.Lines[2], "MARY WAS A LITTLE LAME,") << kar.Lines.join('|').toStdString();

  // Lyric events ending lines with CR, and stand-alone CR events.
  const LyricTimeline stevens = GetKaraoke(file("dwm__STEVENS.Wild_word_k.mid")).Words.Timeline;
  ASSERT_TRUE(stevens.Ready);
  EXPECT_EQ(stevens.Lines[1], "ALL RIGHTS RESERVED");
  EXPECT_TRUE(stevens.Lines[2].startsWith("LALA")) << stevens.Lines[2].toStdString();
  for (const QString& line : stevens.Lines) EXPECT_FALSE(line.contains(u'\r'));
}

TEST_F(KaraokeLoadTest, EveryRealFileLoads) {
  QUORVEL_REQUIRE_TESTDATA();
  for (const auto& entry : std::filesystem::directory_iterator(testing::testdataDir() / "midi")) {
    SCOPED_TRACE(entry.path().filename().string());
    const KaraokeLoad load = GetKaraoke(QString::fromStdString(entry.path().string()));
    const LyricTimeline& tl = load.Words.Timeline;
    EXPECT_EQ(load.Words.StopHighlighterAndClear, !tl.Ready);
    EXPECT_LE(tl.Units.size(), size_t(kMaxMidiUnits) + 1);
    for (size_t i = 1; i < tl.Units.size(); ++i) {
      EXPECT_GE(tl.Units[i].Time, tl.Units[i - 1].Time);
      EXPECT_LE(tl.Units[i].Line, tl.LastLine);
    }
  }
  EXPECT_FALSE(GetKaraoke("/nonexistent/song.mid").Words.Timeline.Ready);
}

namespace {

// Format 0 at 96 ticks a quarter: a lyric event each quarter (six at least make lyrics).
std::string lyricSong(std::initializer_list<const char*> syllables) {
  testing::Track t;
  for (const char* syllable : syllables) t.meta(96, 0x05, syllable);
  t.end();
  return testing::asString(testing::smfFile(0, 96, {t}));
}

}  // namespace

// The facts and the lyric marks (through the MIDI layer's wide-name open) of a song whose
// name is not UTF-8, and of a FIFO and a device in a song's place, which give nothing
// without waiting.
TEST_F(KaraokeLoadTest, OddNamesAndEntries) {
  QTemporaryDir dir;
  const QString latin1 = fileNameFromLocal(localFileName(dir.path()) + "/caf\xE9.kar");
  ASSERT_TRUE(testing::writeRaw(latin1, lyricSong({"Hel", "lo ", "ka", "ra", "o", "ke"})));
  const KaraokeLoad song = GetKaraoke(latin1);
  EXPECT_EQ(song.ReadError, QString());
  EXPECT_EQ(song.Words.Timeline.Lines, (QStringList{"", "HELLO KARAOKE"}));

  const QString fifo = dir.filePath("pipe.kar");
  ASSERT_TRUE(testing::makeFifo(fifo));
  ASSERT_TRUE(testing::makeLink("/dev/zero", dir.filePath("zero.kar")));
  for (const QString& p : {fifo, dir.filePath("zero.kar")}) {
    SCOPED_TRACE(qPrintable(p));
    testing::FifoGuard guard(fifo);
    const KaraokeLoad load = GetKaraoke(p);
    EXPECT_FALSE(guard.fired()) << "the load waited on the FIFO";
    EXPECT_TRUE(load.ReadError.contains("not a regular file")) << qPrintable(load.ReadError);
    EXPECT_FALSE(load.Words.Timeline.Ready);
    EXPECT_FALSE(readLyricMarks(p).Opened);
  }
  testing::removeRawEntries(dir.path());
}

}  // namespace
}  // namespace quorvel
