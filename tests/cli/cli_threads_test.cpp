// Commands that play no sound start no thread: no audio device, no update or sync threads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cdg_writer.h"
#include "cli_test_support.h"
#include "song_files.h"
#include "thread_counter.h"

namespace quorvel::cli::testing {
namespace {

// Builds a small MIDI, WAV, MP3, CD+G and package input in a temporary folder, then runs the
// commands on them inside the test process, comparing a count of started threads before and after
// each run. Running in-process is what lets the counter see a command's threads. This helper
// writes a fixture and returns its path, so that the call can initialise the variable the cases
// use.
QString write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// At 480 ticks a quarter and 500000 us each, 960 ticks last one second: the first line starts at 1
// s, the second at 5 s, and the tracks end at 6 s. A leading slash marks a new line and is not
// part of the syllable, so the lyrics case looks for "Can" without it.
QByteArray karaoke() {
  Track words;
  const std::pair<uint32_t, const char*> syllables[] = {{960, "/Can"}, {1440, "ta"}, {1920, "re"},
                                                        {4800, "/an"}, {5280, "co"}, {5400, "ra"}};
  for (const auto& [tick, text] : syllables) words.metaAt(tick, 0x05, text);
  Track notes;
  notes.noteAt(960, 1440, 60);
  Track conductor;
  conductor.tempoAt(0, 500000);
  return smf(1, 480, {conductor.endAt(0), words.endAt(5760), notes.endAt(5760)});
}

TEST(CliThreads, CommandsThatPlayNoSoundStartNoThread) {
  if (!quorvel::testing::threadsCounted())
    GTEST_SKIP() << "threads are not counted under a sanitizer";
  QTemporaryDir dir;
  const QString kar = write(dir.filePath("song.kar"), karaoke());
  const QString wav = dir.filePath("song.wav");
  quorvel::testing::writeWav(wav, 10.0, quorvel::testing::clickTrack(120));
  const QString mp3 = dir.filePath("song.mp3");
  ASSERT_TRUE(quorvel::testing::writeBytes(mp3, quorvel::testing::encodeMp3(dir.path(), 2.0)));
  quorvel::testing::cdg::Writer cdg;
  cdg.memoryPreset(1).padToSeconds(1);
  const QString cdgFile = write(dir.filePath("song.cdg"), QByteArray::fromStdString(cdg.str()));
  QDir(dir.path()).mkdir("in");
  QFile::copy(mp3, dir.filePath("in/BackingTrack.MP3"));

  // Each command, and a piece of what it prints when it did its work.
  const struct {
    QStringList args;
    QString out;
  } cases[] = {
      {{"info", kar}, "\"kind\":\"Midi\""},
      {{"info", mp3}, "\"kind\":\"Audio\""},
      {{"info", wav}, "\"lengthSeconds\":10"},
      {{"lyrics", kar}, "\"Can\""},
      {{"lrc", kar, "-o", dir.filePath("song.lrc")}, ""},
      {{"cdg", cdgFile, "-o", dir.filePath("frame.png"), "--at", "1"}, ""},
      {{"pack", dir.filePath("in"), "-o", dir.filePath("Song.KPX"), "--title", "Song"}, ""},
      {{"unpack", dir.filePath("Song.KPX"), "-o", dir.filePath("out")}, "BackingTrack.MP3"},
      {{"info", dir.filePath("Song.KPX")}, "\"kind\":\"Package\""},
      {{"bpm", wav}, ""},
  };
  // The order of the cases matters: unpack and the info after it read the Song.KPX that pack has
  // just written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // Taken afresh for each command, so threads started while building the inputs or by an earlier
    // case are not charged to this one.
    const int before = quorvel::testing::threadsStarted();
    const CliRun r = run(c.args);
    EXPECT_EQ(quorvel::testing::threadsStarted() - before, 0);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(c.out, Qt::CaseInsensitive)) << r.out.toStdString();
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
