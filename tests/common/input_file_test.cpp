/*
 * Runs the reading side of file access against real entries in a temporary directory: names that
 * are not valid UTF-8, reads under a size limit, plain descriptors and BASS streams. InputFileTest
 * owns the directory; its tests plant entries there and then reach them through the functions
 * under test. Where a FIFO is planted, a FifoGuard is set up before the call, so a call that waits
 * on it becomes a failed expectation. AudioLayerNames builds on the same directory and brackets
 * each test with BASS_Init and BASS_Free, because streams can be created only in between.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "odd_files.h"
#include "platform/audio/quorvel_audio.h"
#include "smf_writer.h"

using namespace quorvel;
using quorvel::testing::FifoGuard;

namespace {

// Low byte first, as RIFF wants it. The braces make a string of exactly two chars, so zero bytes
// survive: le16(1) is 01 00. The value has to fit in 16 bits.
std::string le16(unsigned v) {
  return {char(v & 0xFF), char(v >> 8)};
}
// Low half first: 44100 is 0xAC44 and becomes 44 AC 00 00.
std::string le32(uint32_t v) {
  return le16(v & 0xFFFF) + le16(v >> 16);
}

// A tenth of a second of 16-bit stereo silence at 44.1 kHz.
std::string tinyWav() {
  // 4410 frames of four bytes, two channels of two bytes each: 17640 bytes.
  const uint32_t data = 4410 * 4;
  // The RIFF size counts what follows its own field: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36, plus the samples. The byte rate is 44100 * 4 and the block size 4;
  // both must agree with the channel count and sample width.
  return "RIFF" + le32(36 + data) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) +
         le32(44100 * 4) + le16(4) + le16(16) + "data" + le32(data) + std::string(data, '\0');
}

// Format 0, one note.
std::string tinySmf() {
  quorvel::testing::Track t;
  // The note ends 96 ticks after it starts, one quarter note at the division of 96 below, so the
  // stream has a length above zero.
  t.ev(0, {0x90, 0x3C, 0x40}).ev(96, {0x80, 0x3C, 0}).end();
  return quorvel::testing::asString(quorvel::testing::smfFile(0, 96, {t}));
}

}  // namespace

TEST(FileNameBytes, EveryNameKeepsItsBytesThroughTextAndWideStrings) {
  // The overlong slash is written as two literals because "\xAFb" would be read as a single
  // hexadecimal escape.
  struct Case {
    const char* what;
    QByteArray bytes;
    bool utf8;  // valid UTF-8: the text is what QFile::decodeName gives
  } cases[] = {
      {"ascii", "song.kar", true},
      {"utf-8", "caf\xC3\xA9.kar", true},
      {"four-byte utf-8", "\xF0\x9F\x8E\xA4.mid", true},
      {"latin-1", "caf\xE9.kar", false},
      {"latin-1 before ascii that could continue it", "\xE9\x80x", false},
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       false},
      {"encoded surrogate", "\xED\xB3\xA9", false},
      {"cut sequence", "cut\xE2\x82", false},
      {"bytes never in utf-8", "\xFF\xFE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both ways back must give the same bytes, once from the QString and once through a wide
    // string. Invalid input must not collapse into a replacement character: ED B3 A9, for
    // instance, would spell the surrogate U+DCE9, which UTF-8 forbids, yet its three bytes have to
    // return.
    const QString text = fileNameFromLocal(c.bytes);
    EXPECT_EQ(localFileName(text), c.bytes);
    EXPECT_EQ(localFileNameFromWide(wideFileName(text).c_str()), c.bytes.toStdString());
    if (c.utf8) {
      EXPECT_EQ(text, QFile::decodeName(c.bytes));
    } else {
      EXPECT_NE(text, QFile::decodeName(c.bytes));  // Qt's own decoding loses the bytes
    }
  }
  // A lone surrogate that no byte stands for is no name the system has: it becomes U+FFFD.
  EXPECT_EQ(localFileName(QString(QChar(0xD800))), QByteArray("\xEF\xBF\xBD"));
}

class InputFileTest : public ::testing::Test {
 protected:
  // This body runs before dir is destroyed, so the entries are removed while the directory still
  // exists and QTemporaryDir clears up after it.
  ~InputFileTest() override { quorvel::testing::removeRawEntries(dir.path()); }
  QString path(const QString& rel) const { return dir.filePath(rel); }
  // A failed ASSERT leaves only this helper; the calling test is marked failed but goes on.
  void write(const QString& rel, const std::string& bytes) {
    ASSERT_TRUE(quorvel::testing::writeRaw(path(rel), bytes)) << qPrintable(rel);
  }
  QTemporaryDir dir;
};

TEST_F(InputFileTest, OnlyRegularFilesWithinTheLimitAreReadAndNothingWaits) {
  write("song.mid", "MThd");
  write("ten", std::string(10, 'x'));
  write("eleven", std::string(11, 'x'));
  write("empty", "");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  ASSERT_TRUE(quorvel::testing::makeFifo(path("pipe")));
  ASSERT_TRUE(quorvel::testing::makeLink(path("song.mid"), path("link.mid")));
  ASSERT_TRUE(quorvel::testing::makeLink(path("pipe"), path("pipe.mid")));
  ASSERT_TRUE(quorvel::testing::makeLink(path("gone"), path("dangling.mid")));
  // /dev/zero never reaches an end of file, so a reader that took it for a file would only stop at
  // its limit.
  ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", path("zero.mid")));
  // One byte past the limit, and sparse, so the test need not write 64 MB.
  ASSERT_TRUE(quorvel::testing::writeSparse(path("huge.mid"), kMaxTextFileBytes + 1, "MThd"));

  // The limit is inclusive: ten bytes pass a limit of 10, eleven do not. An empty content string
  // means a successful read of nothing, which is different from nullptr.
  struct Case {
    const char* name;
    qint64 limit;
    const char* content;  // nullptr: refused
    const char* why;      // part of the message when refused
  } cases[] = {
      {"song.mid", 100, "MThd", nullptr},
      {"link.mid", 100, "MThd", nullptr},  // a link to a regular file is followed
      {"empty", 100, "", nullptr},
      {"ten", 10, "xxxxxxxxxx", nullptr},
      {"eleven", 10, nullptr, "is larger than 10 bytes"},
      {"huge.mid", kMaxTextFileBytes, nullptr, "is larger than 64 MB"},
      {"missing.mid", 100, nullptr, "no such file"},
      {"dangling.mid", 100, nullptr, "no such file"},
      {"folder", 100, nullptr, "is a folder"},
      {"pipe", kMaxTextFileBytes, nullptr, "FIFO"},
      {"pipe.mid", kMaxTextFileBytes, nullptr, "FIFO"},
      {"zero.mid", kMaxTextFileBytes, nullptr, "device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(c.name);
    FifoGuard guard(path("pipe"));
    QString error;
    const std::optional<QByteArray> got = readRegularFile(p, c.limit, &error);
    // The check alone must agree with the read: no problem where the read succeeds, and the
    // identical message where it is refused.
    const QString problem = inputFileProblem(p, c.limit);
    EXPECT_FALSE(guard.fired()) << "the read waited on the FIFO";
    if (c.content) {
      // Has to stop the test, since an empty optional is dereferenced next.
      ASSERT_TRUE(got) << qPrintable(error);
      EXPECT_EQ(*got, QByteArray(c.content));
      EXPECT_EQ(problem, QString());
    } else {
      EXPECT_FALSE(got);
      EXPECT_TRUE(error.startsWith(p + ": ")) << qPrintable(error);
      EXPECT_TRUE(error.contains(c.why)) << qPrintable(error);
      EXPECT_EQ(problem, error);
    }
  }
}

TEST_F(InputFileTest, ALatinOneNameIsReadAndShownAsWritten) {
  const QString name = fileNameFromLocal(localFileName(dir.path()) + "/caf\xE9.kar");
  // write() takes names relative to the directory, so the folder part is cut off again.
  write(QFileInfo(name).fileName(), "MThd");
  EXPECT_EQ(readRegularFile(name, 100), QByteArray("MThd"));
  // Qt's own file class cannot reach the name.
  EXPECT_FALSE(QFile::exists(name));

  // In the message the raw byte E9 appears as the character é, so the user sees a readable name
  // instead of a replacement mark.
  const QString missing = fileNameFromLocal(localFileName(dir.path()) + "/mis\xE9.kar");
  QString error;
  EXPECT_FALSE(readRegularFile(missing, 100, &error));
  EXPECT_TRUE(error.contains(QString::fromUtf8("mis\xC3\xA9.kar: no such file")))
      << qPrintable(error);
}

TEST_F(InputFileTest, DescriptorsOnlyForRegularFilesAndTheyBlock) {
  write("song.mid", "MThd");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  ASSERT_TRUE(quorvel::testing::makeFifo(path("pipe")));
  ASSERT_TRUE(quorvel::testing::makeLink(path("song.mid"), path("link.mid")));
  ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", path("zero.mid")));
  const QByteArray latin1 = localFileName(dir.path()) + "/caf\xE9.mid";
  ASSERT_TRUE(quorvel::testing::writeRaw(fileNameFromLocal(latin1), "MThd"));

  struct Case {
    QByteArray name;
    int error;  // 0: opened
  } const cases[] = {
      {localFileName(path("song.mid")), 0},
      {localFileName(path("link.mid")), 0},
      {latin1, 0},
      {localFileName(path("missing.mid")), ENOENT},
      {localFileName(path("folder")), EINVAL},
      {localFileName(path("pipe")), EINVAL},
      {localFileName(path("zero.mid")), EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    FifoGuard guard(path("pipe"));
    // Cleared so that a value left by an earlier case cannot pass for this one's error, and copied
    // right after the call because the checks that follow may change it.
    errno = 0;
    const int fd = openRegularDescriptor(c.name.constData());
    const int err = errno;
    EXPECT_FALSE(guard.fired()) << "the open waited on the FIFO";
    if (c.error) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(err, c.error);
      continue;
    }
    ASSERT_GE(fd, 0) << strerror(err);
    // Reads from it wait as reads of a file do; the descriptor goes with an exec.
    EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    char head[4] = {};
    EXPECT_EQ(::read(fd, head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "MThd");
    ::close(fd);
  }
}

class AudioLayerNames : public InputFileTest {
 protected:
  // Device 0 is BASS's "no sound" device: the tests only decode, so they also run on a machine
  // without a sound card.
  void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
  void TearDown() override { BASS_Free(); }
};

TEST_F(AudioLayerNames, StreamsOpenFilesWhoseNamesAreNotUtf8) {
  const QByteArray folder = localFileName(dir.path());
  const QString wav = fileNameFromLocal(folder + "/caf\xE9.wav");
  const QString mid = fileNameFromLocal(folder + "/caf\xE9.mid");
  ASSERT_TRUE(quorvel::testing::writeRaw(wav, tinyWav()));
  ASSERT_TRUE(quorvel::testing::writeRaw(mid, tinySmf()));

  struct Case {
    const char* what;
    std::function<HSTREAM()> open;
  } cases[] = {
      {"wide wav",
       [&] {
         // The name lives only until the lambda returns, while the stream is used after that.
         const std::wstring w = wideFileName(wav);
         return BASS_StreamCreateFile(FALSE, w.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
       }},
      {"8-bit wav",
       [&] {
         const QByteArray b = localFileName(wav);
         return BASS_StreamCreateFile(FALSE, b.constData(), 0, 0, BASS_STREAM_DECODE);
       }},
      {"wide midi",
       [&] {
         const std::wstring w = wideFileName(mid);
         return BASS_MIDI_StreamCreateFile(FALSE, w.c_str(), 0, 0,
                                           BASS_STREAM_DECODE | BASS_UNICODE, 44100);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HSTREAM h = c.open();
    ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
    EXPECT_GT(BASS_ChannelGetLength(h, BASS_POS_BYTE), 0u);
    BASS_StreamFree(h);
  }
}

TEST_F(AudioLayerNames, StreamsRefuseAFifoOrADeviceWithoutWaiting) {
  ASSERT_TRUE(quorvel::testing::makeFifo(path("pipe.wav")));
  // The links give the same FIFO and device a second suffix, so both the plain and the MIDI opener
  // meet them.
  ASSERT_TRUE(quorvel::testing::makeLink(path("pipe.wav"), path("pipe.mid")));
  ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", path("zero.wav")));
  ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", path("zero.mid")));
  for (const char* name : {"pipe.wav", "zero.wav", "pipe.mid", "zero.mid"}) {
    SCOPED_TRACE(name);
    const QByteArray b = localFileName(path(name));
    const bool midi = QByteArray(name).endsWith(".mid");
    FifoGuard guard(path("pipe.wav"));
    const HSTREAM h =
        midi ? BASS_MIDI_StreamCreateFile(FALSE, b.constData(), 0, 0, BASS_STREAM_DECODE, 44100)
             : BASS_StreamCreateFile(FALSE, b.constData(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_EQ(h, 0u);
    // The refusal has to read as a file that cannot be opened, not as one of unknown format.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_FALSE(guard.fired()) << "the stream waited on the FIFO";
  }
}
