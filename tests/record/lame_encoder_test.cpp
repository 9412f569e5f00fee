// cLameEncoder end to end: WAV files on disk to MP3 files, decoded again by the player's
// audio layer (and by the lame tool when it is installed) to check length and tone.
#include "record/lame_encoder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/audio/quorvel_audio.h"
#include "record/encoder_error.h"
#include "record/mp3_writer.h"
#include "record/wav_to_mp3.h"
#include "wav_files.h"

namespace quorvel::record::testing {
namespace {

// Used in two ways: as the step the progress reports are checked against (2 * 1152 = 2304 samples
// over both channels), and as the tolerance, of one frame, for every decoded length.
constexpr long kBlockFrames = 1152;  // one MPEG-1 frame a channel

// `ok` tells only whether the stream opened, so an MP3 without audio gives `ok` true and zero
// frames. Samples are appended in pairs, so left and right have the same length and `frames()` can
// count either.
struct Decoded {
  bool ok = false;
  std::vector<float> left, right;
  int64_t frames() const { return int64_t(left.size()); }
};

// The MP3 as the player hears it: the audio layer's decoder, which honours the LAME frame.
Decoded decodeWithAudioLayer(const QString& mp3) {
  Decoded d;
  const QByteArray name = QFile::encodeName(mp3);
  // A decoding stream plays nothing: the samples are pulled by BASS_ChannelGetData as fast as they
  // decode. The device must have been initialised first, which the fixture does once for its
  // suite.
  const HSTREAM s =
      BASS_StreamCreateFile(FALSE, name.constData(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  if (!s) return d;
  std::vector<float> buf(2 * 4096);
  for (;;) {
    // The length asked for and the length returned are both in bytes. 2 * 4096 floats are 32768
    // bytes, or 4096 stereo frames a call.
    const DWORD got = BASS_ChannelGetData(s, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
    // BASS reports the end of a decoding stream as an error, so both values simply end the loop. A
    // stream that breaks off halfway therefore shows as a short length, not as `ok` false.
    if (got == ~DWORD{0} || got == 0) break;
    // `got / 4` turns bytes into floats. The test on `i + 1` keeps a lone last sample from being
    // read as a pair. The samples are taken as interleaved stereo.
    for (DWORD i = 0; i + 1 < got / 4; i += 2) {
      d.left.push_back(buf[i]);
      d.right.push_back(buf[i + 1]);
    }
  }
  BASS_StreamFree(s);
  d.ok = true;
  return d;
}

struct EncoderFixture : ::testing::Test {
  // Device 0 is the BASS "no sound" device, so no sound card is needed. BASS_Init holds for the
  // whole process, hence once a suite and not once a test.
  static void SetUpTestSuite() { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
  static void TearDownTestSuite() { BASS_Free(); }

  // Each test has a folder of its own, removed with the fixture. Tests that list the folder rely
  // on nothing else being in it.
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  // Returns the path so that it can be used right inside a call. The check is an EXPECT because
  // the fatal ASSERT macros cannot be used in a function that returns a value.
  QString wav(const QString& name, const QByteArray& bytes) {
    const QString p = path(name);
    EXPECT_TRUE(writeFile(p, bytes));
    return p;
  }
};

// The error of one encoding, or none.
std::optional<EncodeError> encode(cLameEncoder& enc) {
  // Only EncodeError is turned into a result; another exception would leave the function and fail
  // the test. A cancelled encoding also gives none, as the cancel test relies on.
  try {
    enc.Encode();
  } catch (const EncodeError& e) {
    return e;
  }
  return std::nullopt;
}

// Bit rate index and channel mode of the MPEG frame at `at`.
struct FrameHeader {
  // Stays false when fewer than four bytes are left at the position, so callers check it before
  // trusting the other fields.
  bool sync = false;
  int bitRateIndex = 0, mode = 0;
};
FrameHeader headerAt(const QByteArray& f, qsizetype at) {
  if (at + 4 > f.size()) return {};
  // The cast is needed because char may be signed: 0xFF would then compare as -1 and no sync would
  // be found.
  const auto b = [&](qsizetype i) { return uint8_t(f[at + i]); };
  // The sync is eleven set bits: the whole first byte and the top three bits of the second. The
  // rate index is the upper half of the third byte (0xD0 gives 13), the mode the top two bits of
  // the fourth.
  return {b(0) == 0xFF && (b(1) & 0xE0) == 0xE0, b(2) >> 4, b(3) >> 6};
}

TEST_F(EncoderFixture, ARecordingsSettingsGiveAnExactLengthConstantRateStereoMp3) {
  // Left and right differ, so a swap or a mixed channel shows.
  const int64_t frames = 44100 * 2 + 333;
  // 88533 frames: just over two seconds, and not a whole number of blocks, so the last block is a
  // short one.
  const QString in = wav("take.wav", stereoWav(tone(frames, 440, 1000)));
  cLameEncoder enc;
  std::vector<std::pair<int64_t, int64_t>> reports;
  const auto error = encodeWavToMp3(
      enc, in, path("take.mp3"), {},
      [&](int64_t done, int64_t total, bool&) { reports.emplace_back(done, total); });
  ASSERT_FALSE(error) << error->Number << " " << error->Description.toStdString();

  const Decoded d = decodeWithAudioLayer(path("take.mp3"));
  ASSERT_TRUE(d.ok);
  EXPECT_NEAR(double(d.frames()), double(frames), kBlockFrames)
      << "the length frame at the start gives players the exact length";
  // One second from the middle, frames 22050 to 66150. It leaves out the start and the end, where
  // the encoder's edges could add or lose zero crossings.
  const auto mid = [&](const std::vector<float>& ch) {
    return std::vector<float>(ch.begin() + 22050, ch.begin() + 66150);
  };
  EXPECT_NEAR(zeroCrossingHz(mid(d.left), 44100), 440, 0.5);
  EXPECT_NEAR(zeroCrossingHz(mid(d.right), 44100), 1000, 0.5);

  const QByteArray mp3 = readFile(path("take.mp3"));
  // LAME marks the length frame "Info" for a constant rate and "Xing" for a variable one. Being
  // above 0 also rules out the -1 of a missing mark, and below 64 keeps the match inside the first
  // frame.
  EXPECT_TRUE(mp3.indexOf("Info") > 0 && mp3.indexOf("Info") < 64) << "CBR length frame";
  const FrameHeader h = headerAt(mp3, 0);  // a constant-rate stream's length frame has its rate
  ASSERT_TRUE(h.sync);
  // In the table for MPEG-1 Layer III, index 13 stands for 256 kbit/s. Mode 0 is plain stereo, 1
  // would be joint stereo.
  EXPECT_EQ(h.bitRateIndex, 13) << "256 kbit/s";
  EXPECT_EQ(h.mode, 0) << "stereo, not joint";

  ASSERT_FALSE(reports.empty());
  // Progress counts samples of both channels, not frames: 88533 frames end at 177066 of 177066.
  EXPECT_EQ(reports.back(), std::make_pair(2 * frames, 2 * frames));
  for (size_t i = 1; i + 1 < reports.size(); ++i)  // the last one repeats the total
    EXPECT_GT(reports[i].first, reports[i - 1].first);
}

TEST_F(EncoderFixture, EveryBlockIsEncodedWhateverTheLastOneHolds) {
  struct Case {
    const char* name;
    int64_t frames;
  };
  // 46080, 46087 and 500 frames: a last block that is full, one of 7 frames, and a file whose only
  // block is short.
  const Case cases[] = {
      {"exact multiple of the block", 40 * kBlockFrames},
      {"short last block", 40 * kBlockFrames + 7},
      {"less than one block", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = path(QString::fromLatin1(c.name) + ".mp3");
    cLameEncoder enc;
    std::vector<int64_t> steps;
    // A total of -1 cannot come from a report, so a callback that is never called fails the checks
    // below instead of passing as zero.
    int64_t last = 0, total = -1;
    const auto error = encodeWavToMp3(enc, wav("in.wav", stereoWav(tone(c.frames, 300, 600))), out,
                                      {}, [&](int64_t done, int64_t t, bool&) {
                                        // Keeps the growth since the previous report, which is the
                                        // size of the block just encoded. For 46087 frames that is
                                        // 40 steps of 2304, one of 14, and a final 0 from the
                                        // report that repeats the total.
                                        steps.push_back(done - last);
                                        last = done;
                                        total = t;
                                      });
    ASSERT_FALSE(error);
    EXPECT_EQ(total, 2 * c.frames);
    EXPECT_EQ(last, total);
    // Every report but the final one is one block or the shorter last one.
    for (size_t i = 0; i + 1 < steps.size(); ++i)
      EXPECT_TRUE(steps[i] == 2 * kBlockFrames || (i + 2 == steps.size() && steps[i] > 0))
          << "step " << i << " of " << steps[i] << " samples";
    const Decoded d = decodeWithAudioLayer(out);
    EXPECT_NEAR(double(d.frames()), double(c.frames), kBlockFrames);
  }
}

TEST_F(EncoderFixture, AnEmptyDataChunkGivesTheFlushOnly) {
  cLameEncoder enc;
  std::vector<std::pair<int64_t, int64_t>> reports;
  ASSERT_FALSE(encodeWavToMp3(
      enc, wav("empty.wav", stereoWav({})), path("empty.mp3"), {},
      [&](int64_t done, int64_t total, bool&) { reports.emplace_back(done, total); }));
  // With no block to encode, the single report is the closing one, 0 of 0.
  EXPECT_EQ(reports, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
  // The MP3 is still made and has bytes in it, though it decodes to at most one frame of sound.
  EXPECT_GT(QFileInfo(path("empty.mp3")).size(), 0);
  EXPECT_LE(decodeWithAudioLayer(path("empty.mp3")).frames(), kBlockFrames);
}

TEST_F(EncoderFixture, TheDefaultsMakeAJointStereoVbrFile) {
  cLameEncoder enc;  // preset r3mix, 128, joint stereo
  // Uses the properties and Encode() directly, so the encoder's own defaults apply and not the
  // settings that encodeWavToMp3 passes in.
  enc.setWavFile(wav("d.wav", stereoWav(tone(44100, 440, 440))));
  enc.setMp3File(path("d.mp3"));
  ASSERT_FALSE(encode(enc));
  const QByteArray mp3 = readFile(path("d.mp3"));
  EXPECT_TRUE(mp3.indexOf("Xing") > 0 && mp3.indexOf("Xing") < 64) << "VBR length frame";
  const Decoded d = decodeWithAudioLayer(path("d.mp3"));
  EXPECT_NEAR(double(d.frames()), 44100, kBlockFrames);
}

TEST_F(EncoderFixture, FileNamesAreTakenOnlyWhenTheyMakeSense) {
  const QString a = wav("a.wav", stereoWav(tone(3000, 440, 440)));
  cLameEncoder enc;
  enc.setWavFile(a);
  // The setter ignores the name without an error, so the only way to notice is to read the
  // property back.
  enc.setWavFile(path("missing.wav"));
  EXPECT_EQ(enc.WavFile(), a) << "a missing WAV leaves the previous name";
  ASSERT_TRUE(writeFile(path("old.mp3"), "keep me"));
  // The order matters: new.mp3 does not exist yet and is taken, then old.mp3 exists and is passed
  // over, so the encoding below goes to new.mp3.
  enc.setMp3File(path("new.mp3"));
  enc.setMp3File(path("old.mp3"));
  EXPECT_EQ(enc.Mp3File(), path("new.mp3")) << "an existing MP3 name is not taken";
  ASSERT_FALSE(encode(enc));
  EXPECT_TRUE(QFileInfo::exists(path("new.mp3")));
  EXPECT_EQ(readFile(path("old.mp3")), "keep me");

  // The properties keep their values from one conversion to the next.
  enc.setBitRate(320);
  enc.setEncodingPreset(LQP_CBR);
  // A new name is needed, since new.mp3 now exists and would not be taken again. The WAV name is
  // not set again: a.wav is still held from the first conversion.
  enc.setMp3File(path("second.mp3"));
  ASSERT_FALSE(encode(enc));
  EXPECT_EQ(enc.BitRate(), 320);
  // Index 14 is the highest rate of MPEG-1 Layer III. Finding it in the file shows that the
  // property reached the encoder, not just that it reads back.
  EXPECT_EQ(headerAt(readFile(path("second.mp3")), 0).bitRateIndex, 14) << "320 kbit/s";
}

TEST_F(EncoderFixture, CancelLeavesNoMp3) {
  cLameEncoder enc;
  enc.setWavFile(wav("c.wav", stereoWav(tone(20 * kBlockFrames, 440, 440))));
  enc.setMp3File(path("c.mp3"));
  int reports = 0;
  // Sets the flag on the third report and clears it on the others. The file has 20 blocks, so
  // plenty are left when the cancel comes.
  enc.Progress = [&](int64_t, int64_t, bool& cancel) { cancel = ++reports == 3; };
  // A cancel is not an error: Encode() returns without throwing, and the missing MP3 is the only
  // trace.
  ASSERT_FALSE(encode(enc));
  EXPECT_EQ(reports, 3) << "no report after the cancel";
  EXPECT_FALSE(QFileInfo::exists(path("c.mp3")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"c.wav"}) << "no temporary";
}

// One bad input and the whole error it must give. `setUp` receives the fixture as well as the
// encoder so that it can put files into the running test's folder. `source` is only the part after
// the program's name.
struct Failure {
  const char* name;
  std::function<void(cLameEncoder&, EncoderFixture&)> setUp;
  long number;
  const char* text;
  const char* source;
};

TEST_F(EncoderFixture, BadInputEndsInItsErrorAndLeavesNoMp3) {
  const QByteArray good = stereoWav(tone(5000, 440, 440));
  auto files = [&](const QByteArray& wavBytes) {
    // The bytes are captured by value because the returned function runs later, in the loop, when
    // the temporary passed to `files` is long gone.
    return [wavBytes](cLameEncoder& e, EncoderFixture& f) {
      e.setWavFile(f.wav("in.wav", wavBytes));
      e.setMp3File(f.path("out.mp3"));
    };
  };
  const Failure cases[] = {
      {"not a WAV", files("ID3 not a wave at all"), 29673, "Not a Wave file.", "lameConvert"},
      {"mono", files(riff(pcmFmt(1) + chunk("data", QByteArray(4000, '\1')))), 29671,
       "Only stereo 16 bit wave files supported.", "lameConvert"},
      {"no format chunk", files(riff(chunk("data", QByteArray(40, '\1')))), 29674,
       "Unable to retrieve format chunk", "lameConvert"},
      {"no data chunk", files(riff(pcmFmt())), 29676, "No Wave File Open", "lameConvert"},
      {"no WAV named", [](cLameEncoder& e, EncoderFixture& f) { e.setMp3File(f.path("out.mp3")); },
       29676, "No Wave File Open", "lameConvert"},
      {"MP3 in a missing folder",
       [good](cLameEncoder& e, EncoderFixture& f) {
         e.setWavFile(f.wav("in.wav", good));
         e.setMp3File(f.path("nowhere/out.mp3"));
       },
       29872, "Unable to open file for writing", "lameConvert"},
      {"sample rate 0",
       [files, good](cLameEncoder& e, EncoderFixture& f) {
         // Starts from a valid pair of files and then spoils one setting, so the error can only
         // come from that setting.
         files(good)(e, f);
         e.setSampleRate(0);
       },
       29772, "Invalid Format Parameters", "lameInit"},
      {"no such constant bit rate",
       [files, good](cLameEncoder& e, EncoderFixture& f) {
         files(good)(e, f);
         e.setEncodingPreset(LQP_CBR);
         // A constant-rate stream must take its rate from the Layer III table, and 100 kbit/s is
         // not in it.
         e.setBitRate(100);
       },
       29772, "Invalid Format Parameters", "lameInit"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    cLameEncoder enc;
    c.setUp(enc, *this);
    // The cases share one folder, so in.wav may come from an earlier case. Comparing it with its
    // state just before the encoding works for the cases that do not write it too.
    const QByteArray wavBefore = readFile(path("in.wav"));
    const auto e = encode(enc);
    // Fatal, because the lines below read through the optional.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, c.number);
    EXPECT_EQ(e->Description, QString::fromLatin1(c.text));
    EXPECT_EQ(e->Source, executableName() + "." + c.source);
    EXPECT_FALSE(QFileInfo::exists(path("out.mp3")));
    EXPECT_EQ(readFile(path("in.wav")), wavBefore);

    // The same object converts a good file afterwards: nothing was left open.
    enc.setSampleRate(44100);
    // The settings are all put back because the same encoder may still hold sample rate 0 or bit
    // rate 100 from the case above.
    enc.setEncodingPreset(LQP_CBR);
    enc.setBitRate(256);
    enc.setWavFile(wav("good.wav", good));
    enc.setMp3File(path("good.mp3"));
    EXPECT_FALSE(encode(enc));
    // The next case sets good.mp3 again, and an existing MP3 name would not be taken.
    QFile::remove(path("good.mp3"));
  }
}

TEST_F(EncoderFixture, NoFreeEncoderStreamIsOutOfHandles) {
  std::vector<HBE_STREAM> held;
  cLameEncoder probe;
  // Takes streams until the library refuses one, so the test does not depend on how many it can
  // hand out.
  for (;;) {
    DWORD samples = 0, size = 0;
    HBE_STREAM s = 0;
    if (beInitStream(&probe.Config(), &samples, &size, &s) != BE_ERR_SUCCESSFUL) break;
    held.push_back(s);
  }
  cLameEncoder enc;
  enc.setWavFile(wav("h.wav", stereoWav(tone(100, 440, 440))));
  enc.setMp3File(path("h.mp3"));
  const auto e = encode(enc);
  // Closed before the first assertion: a fatal failure would leave the test with the streams still
  // held, and later encodings in this process would find none.
  for (HBE_STREAM s : held) beCloseStream(s);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Number, 29773);
  EXPECT_EQ(e->Description, "Out of LAME handles");
  EXPECT_EQ(e->Source, executableName() + ".lameInit");
  // Encodes again with the same object and names, which also shows that the failed attempt did not
  // leave h.mp3 half made.
  EXPECT_FALSE(encode(enc)) << "free again once the streams are closed";
}

TEST_F(EncoderFixture, AFullDiskFailsTheWriteAndKeepsTheFileThatWasThere) {
  const QString out = path("full.mp3");
  ASSERT_TRUE(writeFile(out, "the earlier take"));
  // The input must be written before the limit is set: three seconds of stereo are 529200 bytes,
  // far past 40000. The MP3 at 256 kbit/s comes to about 96000 bytes, so it runs into the limit as
  // well.
  const QString in = wav("f.wav", stereoWav(tone(44100 * 3, 440, 440)));
  // A file size limit makes writes past 40 kB fail as a full disk does.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an error
  // that the encoder can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered. The hard one stays, which is what allows an ordinary user to
  // raise it again afterwards.
  small.rlim_cur = 40000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  cLameEncoder enc;
  const auto e = encodeWavToMp3(enc, in, out, {}, {}, ExistingMp3::Replace);
  // The limit and the handler belong to the whole process, so both go back before an assertion can
  // leave the test.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(e);
  EXPECT_EQ(e->Number, 29875);
  EXPECT_EQ(e->Description, "Failed to write buffer to file");
  EXPECT_EQ(e->Source, executableName() + ".lameConvert");
  EXPECT_FALSE(e->Detail.isEmpty()) << "the system's reason comes along";
  EXPECT_EQ(readFile(out), "the earlier take");
  // Only the input and the old MP3 are in the folder, so the unfinished output is not left under
  // some other name.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"f.wav", "full.mp3"}));
}

TEST_F(EncoderFixture, TheWritersOwnRefusals) {
  // Runs one call and gives the number of the error it throws, or 0 if it throws none. On the way
  // it checks that the error names the method that goes with the number. The name is taken after
  // the last dot, since the program's name may contain dots itself.
  auto numberOf = [](auto&& f) -> long {
    try {
      f();
    } catch (const EncodeError& e) {
      EXPECT_EQ(e.Source.section('.', -1), e.Number == 29871   ? "AllocateBuffer"
                                           : e.Number == 29872 ? "OpenFile"
                                                               : "WriteBufferToFile");
      return e.Number;
    }
    return 0;
  };
  cMp3Writer w;
  EXPECT_EQ(w.BufferSize(), 8192);
  EXPECT_EQ(numberOf([&] { w.WriteBufferToFile(10); }), 29874);
  // The zero size is accepted here and refused only when the file name is set, because that is
  // when the buffer is allocated.
  w.setBufferSize(0);
  EXPECT_EQ(numberOf([&] { w.setFilename(path("w.mp3")); }), 29871);
  w.setBufferSize(16);
  EXPECT_EQ(numberOf([&] { w.setFilename(path("w.mp3")); }), 0);
  // One byte more than the buffer holds is refused. The file's content below shows that nothing of
  // it was written.
  EXPECT_EQ(numberOf([&] { w.WriteBufferToFile(17); }), 29873);
  // The caller fills the writer's own buffer and then says how many bytes of it to write. Exactly
  // 16 are copied, without the literal's terminating zero.
  std::memcpy(w.BufferPointer(), "0123456789abcdef", 16);
  EXPECT_EQ(w.WriteBufferToFile(16), 16);
  w.CloseFile();
  EXPECT_EQ(readFile(path("w.mp3")), "0123456789abcdef");
  // After CloseFile the writer answers as it did before a file was named.
  EXPECT_EQ(numberOf([&] { w.WriteBufferToFile(1); }), 29874);
}

TEST_F(EncoderFixture, TheLameToolDecodesOurFilesToTheSameLength) {
  const QString lame = QStandardPaths::findExecutable("lame");
  if (lame.isEmpty()) GTEST_SKIP() << "the lame tool is not installed";
  const int64_t frames = 44100 + 4321;
  cLameEncoder enc;
  ASSERT_FALSE(
      encodeWavToMp3(enc, wav("o.wav", stereoWav(tone(frames, 523.25, 523.25))), path("o.mp3")));
  QProcess p;
  p.start(lame, {"--quiet", "--decode", path("o.mp3"), path("back.wav")});
  // False when the time runs out and also when the tool could not be started, so the exit code
  // below is read only from a finished run.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path("back.wav")).constData(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> all(size_t(info.frames * info.channels));
  // Counts in frames, not samples, hence the buffer of frames times channels.
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  EXPECT_EQ(info.channels, 2);
  EXPECT_NEAR(double(info.frames), double(frames), kBlockFrames);
  std::vector<float> left;
  // The samples are interleaved, so every second one from an even index is the left channel.
  // Frames 11025 to 33075 are half a second from inside the 48421.
  for (size_t i = 2 * 11025; i < 2 * 33075; i += 2) left.push_back(all[i]);
  EXPECT_NEAR(zeroCrossingHz(left, info.samplerate), 523.25, 0.5);
}

TEST(EncoderVersion, ReportsTheEngineAndAReleaseDate) {
  cLameEncoder enc;
  const cLameEncoderVersion& v = enc.Version();
  // Compares addresses, not values: callers may keep the reference, as each call gives the same
  // object.
  EXPECT_EQ(&enc.Version(), &v) << "created once";
  EXPECT_EQ(v.MajorVersion(), 3);
  EXPECT_GE(v.MinorVersion(), 90);
  EXPECT_TRUE(v.ReleaseDate().isValid());
  EXPECT_FALSE(v.HomePage().isEmpty());

  BE_VERSION odd{};
  odd.year = 2026;
  odd.month = 13;
  odd.day = 1;
  // Fills the whole field, so the reader has to stop at the field's size. The 129 letters expected
  // below are that size.
  std::memset(odd.homePage, 'h', sizeof odd.homePage);  // no terminating zero
  const cLameEncoderVersion bad(odd);
  // There is no month 13, so the date comes out null instead of as some neighbouring day.
  EXPECT_TRUE(bad.ReleaseDate().isNull());
  EXPECT_EQ(bad.HomePage(), QString(129, 'h'));
}

TEST(EncoderErrors, LibraryCodesHaveTheirNumbersAndTexts) {
  // The number is the library's code plus 29770: 3 gives 29773 and 200 gives 29970. Codes outside
  // the named ones follow the same sum.
  const std::tuple<unsigned long, long, const char*> table[] = {
      {1, 29771, "Invalid Format"},
      {2, 29772, "Invalid Format Parameters"},
      {3, 29773, "Out of LAME handles"},
      {4, 29774, "LAME handle is invalid"},
      {5, 29775, "Buffer is too small"},
      {6, 29776, ""},
      {200, 29970, ""},
  };
  for (const auto& [code, number, text] : table) {
    // The error is returned, not thrown, and the second argument becomes the end of its source.
    const EncodeError e = lameError(code, "lameClose");
    EXPECT_EQ(e.Number, number);
    EXPECT_EQ(e.Description, QString::fromLatin1(text));
    EXPECT_EQ(e.Source, executableName() + ".lameClose");
  }
}

}  // namespace
}  // namespace quorvel::record::testing
