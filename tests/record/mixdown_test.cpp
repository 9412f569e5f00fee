// Mixdowns: two sources of different lengths, the last short block, the running flag, the
// package limit through the command line, a full disk, and the voice's alignment shift.
#include "record/mixdown.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cerrno>
#include <cstring>

#include "cli/cli.h"
#include "package/package_builder.h"
#include "record/alignment.h"
#include "record/wav_header.h"
#include "settings/settings_file.h"
#include "song_files.h"
#include "wav_reader.h"

using namespace quorvel;
using namespace quorvel::record;
using quorvel::testing::readWav;
using quorvel::testing::writeWav;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike here; the size and content checks of the tests tell them apart from a real mix.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Device 0 of BASS is its "no sound" device, so the mixes decode without a sound card. Declared
// first in a test, it is destroyed last, after the mixer channels are freed.
struct NullDevice {
  NullDevice() { EXPECT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
  ~NullDevice() { BASS_Free(); }
};

struct CliRun {
  int code = -1;
  QString err;
};
// Runs a command in this process and keeps its error text. The streams buffer, so both are flushed
// before the strings are used; the standard output is collected and dropped.
CliRun runCli(const QStringList& args) {
  CliRun r;
  QString out;
  QTextStream o(&out), e(&r.err);
  cli::CliIo io{o, e};
  r.code = cli::runCli(args, cli::commands(), io);
  o.flush();
  e.flush();
  return r;
}

}  // namespace

TEST(Mixdown, TwoSourcesOfDifferentLengthsSumIntoTheLongerOne) {
  NullDevice dev;
  QTemporaryDir dir;
  // Lengths that leave a short last block: neither is a multiple of 5000 frames.
  const QString a = dir.filePath("backing.wav"), b = dir.filePath("voice.wav");
  // Constant levels that a float holds exactly: while both sources sound the sum is 0.375, and
  // once the shorter one has ended 0.25 is left.
  writeWav(a, 1.3, [](int64_t, int) { return 0.25f; });
  writeWav(b, 0.61, [](int64_t, int) { return 0.125f; });
  RecordingMix mix = makeRecordingMixer(a, b);
  ASSERT_NE(mix.mixer, 0u);
  const QString out = dir.filePath("LiveTrack.wav");
  int blocks = 0;
  uint32_t lastPosition = 0;
  const bool running = true;
  const MixdownOutcome r = mixToWav(mix.mixer, out, running, [&](uint32_t pos) {
    ++blocks;
    lastPosition = pos;
    return true;
  });
  mix.free();
  ASSERT_TRUE(r.written) << r.error.toStdString();
  // 57330 frames at four bytes each (two channels of 16 bits) make 229320 bytes of audio.
  const uint32_t frames = uint32_t(1.3 * 44100);
  EXPECT_EQ(r.dataBytes, frames * 4);
  EXPECT_EQ(lastPosition, r.dataBytes);
  // Rounded up, since the short block at the end also calls back once.
  EXPECT_EQ(blocks, int((frames * 4 + kMixBlockBytes - 1) / kMixBlockBytes));
  const QByteArray file = bytesOf(out);
  ASSERT_EQ(file.size(), 44 + qsizetype(r.dataBytes));
  const auto* h = reinterpret_cast<const uint8_t*>(file.constData());
  // The size at offset 4 leaves out the first 8 bytes of the 44-byte header, hence 36 more than
  // the audio. Offset 40 holds the audio's own size and offset 28 the bytes per second, 44100 * 4.
  EXPECT_EQ(readLe32(h + 4), r.dataBytes + 36);
  EXPECT_EQ(readLe32(h + 40), r.dataBytes);
  EXPECT_EQ(readLe32(h + 28), 176400u);
  const auto w = readWav(out.toStdString());
  ASSERT_TRUE(w.opened);
  EXPECT_NEAR(w.samples[0], 0.375f, 0.001f);
  // The samples are interleaved, so a frame number is doubled to reach its left channel. The voice
  // ends at 0.61 s: at 0.6 s both sources are still in the sum, at 0.62 s the backing is alone.
  EXPECT_NEAR(w.samples[size_t(int(0.6 * 44100)) * 2], 0.375f, 0.001f);
  EXPECT_NEAR(w.samples[size_t(int(0.62 * 44100)) * 2], 0.25f, 0.001f);
  EXPECT_NEAR(w.samples.back(), 0.25f, 0.001f);
}

TEST(Mixdown, MissingSourcesLeaveTheOtherOrAnEmptyFile) {
  NullDevice dev;
  QTemporaryDir dir;
  const QString a = dir.filePath("backing.wav");
  writeWav(a, 0.5);
  // One source alone gives its own length, 22050 frames or 88200 bytes. With neither source the
  // mixdown still succeeds and leaves just the 44-byte header.
  struct Case {
    QString backing, voice;
    uint32_t bytes;
  } cases[] = {{a, dir.filePath("none.wav"), uint32_t(0.5 * 44100) * 4},
               {dir.filePath("none.wav"), dir.filePath("none2.wav"), 0}};
  for (const auto& c : cases) {
    RecordingMix mix = makeRecordingMixer(c.backing, c.voice);
    const bool running = true;
    const MixdownOutcome r = mixToWav(mix.mixer, dir.filePath("out.wav"), running);
    mix.free();
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.dataBytes, c.bytes);
    EXPECT_EQ(bytesOf(dir.filePath("out.wav")).size(), 44 + qsizetype(c.bytes));
  }
}

TEST(Mixdown, ASecondEntryMixesNothingAndStopsTheRunningLoop) {
  NullDevice dev;
  QTemporaryDir dir;
  const QString a = dir.filePath("a.wav");
  writeWav(a, 2.0);
  MixdownFlag flag;
  ASSERT_TRUE(flag.enter());
  RecordingMix mix = makeRecordingMixer(a, {});
  int blocks = 0;
  // The loop watches flag.running, which the refused second enter() clears from inside the
  // callback. The third block is already written by then, so the mix stops with exactly three
  // blocks and a header to match.
  const MixdownOutcome r =
      mixToWav(mix.mixer, dir.filePath("out.wav"), flag.running, [&](uint32_t) {
        if (++blocks == 3) {
          EXPECT_FALSE(flag.enter()) << "the second entry mixes nothing";
        }
        return true;
      });
  mix.free();
  ASSERT_TRUE(r.written);
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(r.dataBytes, 3 * kMixBlockBytes) << "the header states what was written";
  EXPECT_TRUE(flag.enter()) << "the flag is clear again afterwards";
}

TEST(Mixdown, AFullDiskSaysWhyAndLeavesTheOldFile) {
  NullDevice dev;
  QTemporaryDir dir;
  const QString mnt = dir.filePath("small");
  ASSERT_TRUE(QDir(dir.path()).mkdir("small"));
  // Mounting needs rights that a test run may not have, so a refusal skips the test instead of
  // failing it.
  if (mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << ")";
  // Declared after the temporary directory, so the tmpfs is detached before that directory is
  // removed.
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mnt)};
  const QString a = dir.filePath("a.wav"), out = mnt + "/LiveTrack.wav";
  // One second is 176400 bytes of audio, well over the 64 KiB of the small disk. The source itself
  // lies outside that disk.
  writeWav(a, 1.0);
  {
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the last mixdown");
  }
  RecordingMix mix = makeRecordingMixer(a, {});
  const bool running = true;
  const MixdownOutcome r = mixToWav(mix.mixer, out, running);
  mix.free();
  EXPECT_FALSE(r.written);
  EXPECT_NE(r.error.indexOf("No space left on device"), -1) << r.error.toStdString();
  EXPECT_EQ(bytesOf(out), "the last mixdown");
}

// The shift is the backing's start less the voice's, plus the correction, in frames at 44100 Hz:
// 0.25 s is 11025, and -10 ms takes 441 off, which leaves 10584. A start of 0 stands for unknown
// and gives no shift.
TEST(Mixdown, TheVoiceShiftFromTheTwoStartTimes) {
  struct Case {
    double backing, voice, correctionMs;
    int64_t frames;
  } cases[] = {
      {10.5, 10.25, 0, 11025},    // the voice began 250 ms before the backing was heard
      {10.25, 10.5, 0, -11025},   // after it: silence in front
      {10.5, 10.25, -10, 10584},  // it arrives 10 ms earlier than the devices say
      {10.5, 10.25, 20, 11907},   // or 20 ms later
      {0, 10.25, 0, 0},           // a time not known: as captured
      {10.5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(voiceShiftFrames(c.backing, c.voice, c.correctionMs), c.frames)
        << c.backing << " " << c.voice << " " << c.correctionMs;
  }
}

TEST(MixdownCommand, APackageWithItsSettingsAndBadInput) {
  QTemporaryDir dir;
  const QString tracks = dir.filePath("tracks");
  QDir().mkpath(tracks);
  writeWav(tracks + "/a.wav", 2.0, [](int64_t, int) { return 0.2f; });
  writeWav(tracks + "/b.wav", 3.0, [](int64_t, int) { return 0.2f; });
  const QString pkg = dir.filePath("Song.KPX");
  QString error;
  package::PackageBuild build;
  build.folder = tracks;
  build.output = pkg;
  ASSERT_TRUE(package::buildPackage(build, &error)) << error.toStdString();
  const QString out = dir.filePath("out.wav");

  CliRun r = runCli({"mixdown", pkg, "-o", out, "--app-dir", dir.path()});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  auto w = readWav(out.toStdString());
  EXPECT_EQ(w.frames, 3 * 44100);
  // Both at the slider's start, 100/127 each.
  EXPECT_NEAR(w.samples[size_t(22050) * 2], 2 * 0.2f * 100 / 127, 0.002f);

  // The song's settings: 30 % faster and the second track muted.
  settings::PackageSettings p;
  p.tempo = 30;
  p.key = 0;
  // The value 27 yields the same gain of 100/127 as an untouched slider, as the level check below
  // shows, so the mute is the one change in loudness.
  p.tracks = {{27, 1}, {27, 0}};
  QDir().mkpath(dir.filePath("SONGCUSTOM"));
  {
    QFile f(dir.filePath("SONGCUSTOM/Song.KPX.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(settings::writePackage(p));
  }
  r = runCli({"mixdown", pkg, "-o", out, "--app-dir", dir.path()});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  w = readWav(out.toStdString());
  // The muted track is not heard, so the mix ends with the 2 s one.
  EXPECT_NEAR(double(w.frames), 2 * 44100 / 1.3, 2000) << r.err.toStdString();
  EXPECT_NEAR(w.samples[size_t(22050) * 2], 0.2f * 100 / 127, 0.01f) << "one track sounds";

  // Exit code 2 is for a command line that is wrong in itself, 1 for an input file that is missing
  // or is no package.
  struct Bad {
    QStringList args;
    int code;
    const char* says;
  } bad[] = {
      {{"mixdown", pkg}, 2, "no output file"},
      {{"mixdown", pkg, "-o", dir.filePath("x.mp3")}, 2, "ends in .wav"},
      {{"mixdown", dir.filePath("none.KPX"), "-o", out}, 1, "none.KPX"},
      {{"mixdown", tracks + "/a.wav", "-o", out}, 1, ""},
  };
  const QByteArray before = bytesOf(out);
  for (const auto& b : bad) {
    const CliRun k = runCli(b.args);
    EXPECT_EQ(k.code, b.code) << b.args.join(' ').toStdString() << ": " << k.err.toStdString();
    EXPECT_NE(k.err.indexOf(b.says), -1) << k.err.toStdString();
    EXPECT_EQ(bytesOf(out), before) << "a refusal leaves the output as it was";
  }
}
