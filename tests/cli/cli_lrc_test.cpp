// lrc: the LRC file a made song gives at tempo slider values, and what bad input leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_test_support.h"

namespace quorvel::cli::testing {
namespace {

// Runs the lrc command on small MIDI songs and compares the written file byte by byte. twoLines
// gives a song with two lyric lines, which is exported at several tempo values, and a song without
// lyrics must give an empty file with a notice. The other test starts from an output file that
// already exists and checks after each refused command that it still has its old content.
class CliLrc : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // A file that cannot be opened gives the text "<missing>", so it cannot be mistaken for an empty
  // file, which is the right result for a song without lyrics.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir dir_;
};

// Two lines of lyric events at 120 bpm, their second syllables at 4.6 s and 9.8 s.
QByteArray twoLines() {
  Track words;
  // At 120 bpm and 480 ticks per quarter a second is 960 ticks. Adding 0.5 rounds to the nearest
  // tick: 4.6 s becomes 4416.
  auto at = [](double seconds) { return uint32_t(seconds * 960 + 0.5); };
  const std::pair<double, const char*> syllables[] = {{4.0, "/Can"}, {4.6, "ta"}, {5.0, "re"},
                                                      {9.0, "/an"},  {9.8, "co"}, {10.1, "ra"}};
  for (const auto& [seconds, text] : syllables) words.metaAt(at(seconds), 0x05, text);
  Track conductor;
  conductor.tempoAt(0, 500000);
  return smf(1, 480, {conductor.endAt(0), words.endAt(at(11))});
}

TEST_F(CliLrc, LinesTimedAtTheTempoSlider) {
  const QString song = write("song.kar", twoLines());
  const QString out = dir_.filePath("song.lrc");
  // The stamps are the second syllable's time less one second, cut to whole seconds: 4.6 gives 3
  // and 9.8 gives 8. At 50 the times are divided by 1.5, so 4.6 becomes 3.07 and gives 2. At -50
  // they double, so 9.8 becomes 19.6 and gives 18.
  const struct {
    QStringList tempo;
    QByteArray lrc;
  } cases[] = {
      {{}, "[00:03]CANTARE\r\n[00:08]ANCORA\r\n"},
      {{"--tempo", "50"}, "[00:02]CANTARE\r\n[00:05]ANCORA\r\n"},  // 2/3 of each time
      {{"--tempo=-50"}, "[00:08]CANTARE\r\n[00:18]ANCORA\r\n"},    // twice each time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo.join(' ').toStdString());
    const CliRun r = run(QStringList{"lrc", song, "-o", out} + c.tempo);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(read(out), c.lrc);
  }

  // A song without lyrics gives an empty file, and says so.
  Track silent;
  silent.tempoAt(0, 500000);
  const QString quiet = write("quiet.mid", smf(0, 480, {silent.endAt(960)}));
  // Writes over the file left by the last case above, so finding it empty shows that the old lines
  // were cleared. The notice does not make the run a failure.
  const CliRun r = run({"lrc", quiet, "-o", out});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.err.contains("no lyrics")) << r.err.toStdString();
  EXPECT_EQ(read(out), QByteArray());
}

TEST_F(CliLrc, BadInputLeavesTheOutputAsItWas) {
  const QString song = write("song.kar", twoLines());
  // Holds good MIDI data under an .mp3 name, so it is the name that gets it refused.
  const QString mp3 = write("song.mp3", twoLines());
  const QString noise = write("noise.mid", QByteArray("MThd but nothing after it"));
  const QString out = write("kept.lrc", "[00:07]AN EARLIER FILE\r\n");
  // The arguments follow the command name, which the loop adds. Code 2 is for a wrong command
  // line, 1 for a file that cannot be used; says is a part of the message.
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {
      {{song, "-o", out, "--tempo", "21"},
       2,
       "one of -50, -45, ... 45, 50 (percent faster), not '21'"},
      {{song, "-o", out, "--tempo", "fast"}, 2, "not 'fast'"},
      {{song, "-o", out, "--key", "2"}, 2, "unknown option --key"},
      {{song}, 2, "no output file given (-o OUT.lrc)"},
      {{song, "-o", dir_.filePath("song.txt")}, 2, "its name ends in .lrc"},
      {{"-o", out}, 2, "no SONG given"},
      {{song, song, "-o", out}, 2, "expects one SONG"},
      {{mp3, "-o", out}, 1, "reads MIDI songs (.mid, .kar) only"},
      {{dir_.filePath("missing.kar"), "-o", out}, 1, "no such file"},
      {{dir_.path() + "/", "-o", out}, 1, "reads MIDI songs"},
      {{noise, "-o", out}, 1, "not a MIDI file"},
      {{song, "-o", dir_.filePath("no/such/folder/x.lrc")}, 1, "no/such/folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = run(QStringList{"lrc"} + c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // Checked after each case, so the output must not be opened for writing until the song has
    // been read: noise.mid passes the argument checks and fails later.
    EXPECT_EQ(read(out), QByteArray("[00:07]AN EARLIER FILE\r\n"));
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
