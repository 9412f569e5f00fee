// quorvel-cli encode: what it writes, what it refuses, and that a refusal or a failure
// leaves an existing output as it was.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "cli/cli.h"
#include "wav_files.h"

namespace quorvel::record::testing {
namespace {

struct CliRun {
  int code = -1;
  QString err;
};

// Runs the command in this process and puts encode before the arguments. Standard output is
// dropped; only the exit code and the error text are kept.
CliRun cli(const QStringList& args) {
  CliRun r;
  QString out;
  QTextStream o(&out), e(&r.err);
  cli::CliIo io{o, e};
  r.code = cli::runCli(QStringList{"encode"} + args, cli::commands(), io);
  o.flush();
  e.flush();
  return r;
}

TEST(EncodeCommand, WritesTheMp3AtTheBitRateAsked) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.wav"), out = dir.filePath("out.mp3");
  ASSERT_TRUE(writeFile(in, stereoWav(tone(30000, 440, 440))));
  // A successful run replaces an existing output, whereas the refusals below leave it.
  ASSERT_TRUE(writeFile(out, "an older file"));
  const CliRun r = cli({in, "-o", out, "--bitrate", "128"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray mp3 = readFile(out);
  ASSERT_GE(mp3.size(), 4);
  EXPECT_EQ(uint8_t(mp3[0]), 0xFF);
  // The upper four bits of an MPEG-1 Layer III header's third byte are the bit rate index: 9 is
  // 128 kbit/s and 13, expected further down, is 256.
  EXPECT_EQ(uint8_t(mp3[2]) >> 4, 9) << "128 kbit/s";
  // The default is the recording's 256.
  ASSERT_EQ(cli({in, "--output=" + dir.filePath("d.mp3")}).code, 0);
  EXPECT_EQ(uint8_t(readFile(dir.filePath("d.mp3"))[2]) >> 4, 13);
}

TEST(EncodeCommand, RefusalsNameTheProblemAndLeaveTheOutputAlone) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.wav"), out = dir.filePath("out.mp3");
  ASSERT_TRUE(writeFile(good, stereoWav(tone(1000, 440, 440))));
  ASSERT_TRUE(
      writeFile(dir.filePath("mono.wav"), riff(pcmFmt(1) + chunk("data", QByteArray(400, '\1')))));
  ASSERT_TRUE(writeFile(dir.filePath("text.wav"), "hello"));
  ASSERT_TRUE(writeFile(out, "keep"));
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  // Exit code 2 means the arguments are wrong in themselves, 1 that a file could not be read,
  // converted or written.
  const Case cases[] = {
      {{good}, 2, "no output file"},
      {{good, "-o", "-"}, 2, "written to a file"},
      {{good, "-o", dir.filePath("x.wav")}, 2, "ends in .mp3"},
      {{good, "-o", out, "--bitrate", "100"}, 2, "--bitrate is one of"},
      {{good, "-o", out, "--bitrate"}, 2, "needs a value"},
      {{dir.filePath("missing.wav"), "-o", out}, 1, "missing.wav"},
      {{dir.filePath("mono.wav"), "-o", out},
       1,
       "Only stereo 16 bit wave files supported. (error 29671"},
      {{dir.filePath("text.wav"), "-o", out}, 1, "Not a Wave file. (error 29673"},
      {{good, "-o", dir.filePath("no/such/folder.mp3")}, 1, "(error 29872"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = cli(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
    // The rows with a bad input name this existing file as output, so it must not be emptied
    // before the input has been accepted.
    EXPECT_EQ(readFile(out), "keep");
  }
  // An MP3 name that is the input itself would lose the WAV.
  const QString odd = dir.filePath("take.mp3");
  // The WAV copy has an .mp3 name, so the rule about the ending lets it through and the check for
  // input and output being the same file must stop it.
  ASSERT_TRUE(QFile::copy(good, odd));
  const CliRun same = cli({odd, "-o", odd});
  EXPECT_EQ(same.code, 1);
  EXPECT_EQ(readFile(odd), readFile(good));
}

}  // namespace
}  // namespace quorvel::record::testing
