// cWavReader on real files: what it refuses and with which error, how it walks the chunks,
// and the blocks it delivers.
#include "record/wav_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <numeric>
#include <optional>

#include "odd_files.h"
#include "record/encoder_error.h"
#include "wav_files.h"

namespace quorvel::record::testing {
namespace {

struct ReaderFixture : ::testing::Test {
  QTemporaryDir dir;
  QString file(const QString& name, const QByteArray& bytes) {
    const QString p = dir.filePath(name);
    EXPECT_TRUE(writeFile(p, bytes));
    return p;
  }
};

// The error OpenFile raised for `path`, or none.
std::optional<EncodeError> openError(const QString& path) {
  try {
    cWavReader r;
    r.OpenFile(path);
  } catch (const EncodeError& e) {
    return e;
  }
  return std::nullopt;
}

struct BadFile {
  const char* name;
  QByteArray bytes;  // empty with `special` set: made below
  long number;
  const char* text;
};

TEST_F(ReaderFixture, EveryRefusalHasItsNumberAndText) {
  const QByteArray data = chunk("data", QByteArray(400, '\1'));
  const BadFile cases[] = {
      {"empty.wav", "", 29673, "Not a Wave file."},
      {"mp3.wav", QByteArray("ID3\4\0\0\0\0\0\0", 10) + QByteArray(200, '\xFF'), 29673,
       "Not a Wave file."},
      {"rifx.wav", "RIFX" + riff(pcmFmt() + data).mid(4), 29673, "Not a Wave file."},
      {"avi.wav", "RIFF" + le32(100) + "AVI " + pcmFmt() + data, 29673, "Not a Wave file."},
      {"nofmt.wav", riff(chunk("LIST", "abcd") + data), 29674, "Unable to retrieve format chunk"},
      {"cutfmt.wav", riff(pcmFmt()).left(12 + 8 + 10), 29675, "Error reading format"},
      {"mono.wav", riff(pcmFmt(1) + data), 29671, "Only stereo 16 bit wave files supported."},
      {"8bit.wav", riff(pcmFmt(2, 44100, 8) + data), 29671,
       "Only stereo 16 bit wave files supported."},
      {"float.wav", riff(chunk("fmt ", fmtBody(3, 2, 44100, 32)) + data), 29671,
       "Only stereo 16 bit wave files supported."},
      {"alaw16.wav", riff(chunk("fmt ", fmtBody(6, 2, 44100, 16)) + data), 29671,
       "Only stereo 16 bit wave files supported."},
      {"shortfmt.wav", riff(chunk("fmt ", fmtBody(1, 2, 44100, 16).left(14)) + data), 29671,
       "Only stereo 16 bit wave files supported."},
      {"nodata.wav", riff(pcmFmt() + chunk("LIST", "abcd")), 29676, "No Wave File Open"},
      {"databefore.wav", riff(data + pcmFmt()), 29676, "No Wave File Open"},
      // A chunk that claims more than the file holds hides what would follow it.
      {"longjunk.wav", riff(pcmFmt() + chunk("junk", "xx", 1 << 20) + data), 29676,
       "No Wave File Open"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(c.name, c.bytes);
    const auto e = openError(path);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, c.number);
    EXPECT_EQ(e->Description, QString::fromLatin1(c.text));
    EXPECT_EQ(e->Source, executableName() + ".cWavePlayer");
    EXPECT_EQ(readFile(path), c.bytes) << "the file is only read";
  }

  // Names that are no readable file, a FIFO among them (opened without waiting for a writer).
  const QString fifo = dir.filePath("fifo.wav");
  ASSERT_TRUE(quorvel::testing::makeFifo(fifo));
  QDir(dir.path()).mkdir("folder.wav");
  for (const QString& path : {dir.filePath("missing.wav"), fifo, dir.filePath("folder.wav")}) {
    SCOPED_TRACE(path.toStdString());
    const auto e = openError(path);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, 29672);
    EXPECT_EQ(e->Description, "Unable to open file.");
  }
}

struct Layout {
  const char* name;
  QByteArray bytes;
  long frames;  // AudioLength
};

TEST_F(ReaderFixture, FindsTheSamplesWhereverTheChunksPutThem) {
  const auto samples = tone(1000, 440, 660);
  const QByteArray pcm = bytesOf(samples);
  QByteArray extensible = le16(0xFFFE) + fmtBody(1, 2, 44100, 16).mid(2) + le16(22) + le16(16) +
                          le32(3) + le16(1) + QByteArray(14, '\x10');
  const Layout cases[] = {
      {"plain", stereoWav(samples), 1000},
      // Odd-sized chunks before and after the format, each with its pad byte.
      {"odd chunks",
       riff(chunk("bext", "abc") + pcmFmt() + chunk("LIST", "odd") + chunk("data", pcm)), 1000},
      {"extensible", riff(chunk("fmt ", extensible) + chunk("data", pcm)), 1000},
      {"fmt with extra bytes",
       riff(chunk("fmt ", fmtBody(1, 2, 44100, 16) + le16(0)) + chunk("data", pcm)), 1000},
      // Unfinished headers of a writer that stopped: sizes 0 or larger than the file.
      {"riff size 0", riff(pcmFmt() + chunk("data", pcm), 0), 1000},
      {"riff size huge", riff(pcmFmt() + chunk("data", pcm), 0xFFFFFFF0), 1000},
      {"data size huge", riff(pcmFmt() + chunk("data", pcm, 0xFFFFFFFF)), 1000},
      {"truncated", riff(pcmFmt() + chunk("data", pcm)).left(44 + 4 * 600 + 3), 600},
      {"empty data", riff(pcmFmt() + chunk("data", "")), 0},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.name);
    cWavReader r;
    r.setFilename(file("x.wav", c.bytes));
    ASSERT_EQ(r.AudioLength(), c.frames);
    EXPECT_EQ(r.Format().samplesPerSec, 44100u);
    EXPECT_THROW(r.setReadBufferSize(0), EncodeError);  // not while a file is open
    QByteArray got;
    for (bool more = true; more;) {
      more = r.Read();
      got.append(reinterpret_cast<const char*>(r.ReadBufferPtr()), r.ReadSize() * 4);
    }
    EXPECT_EQ(got, pcm.left(c.frames * 4));
  }
}

TEST_F(ReaderFixture, DeliversFullBlocksThenTheRest) {
  struct Case {
    long frames, block;
    std::vector<long> reads;  // ReadSize after each Read; the last one returned false
  };
  const Case cases[] = {
      {300, 100, {100, 100, 100}},  // an exact multiple ends on a full block
      {301, 100, {100, 100, 100, 1}},
      {99, 100, {99}},
      {0, 100, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    cWavReader r;
    r.setReadBufferSize(c.block);
    r.setFilename(file("b.wav", stereoWav(tone(c.frames, 100, 200))));
    std::vector<long> reads;
    bool more = true;
    while (more) {
      more = r.Read();
      reads.push_back(r.ReadSize());
      EXPECT_EQ(r.BufferStartPosition(), 4 * std::accumulate(reads.begin(), reads.end(), 0L));
      ASSERT_LE(reads.size(), c.reads.size() + 1) << "Read never ended";
    }
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(ReaderFixture, MisuseIsRefusedWithItsError) {
  auto errorOf = [](auto&& f) -> long {
    try {
      f();
    } catch (const EncodeError& e) {
      return e.Number;
    }
    return 0;
  };
  cWavReader r;
  EXPECT_EQ(errorOf([&] { r.Read(); }), 29676);
  EXPECT_FALSE(r.OpenFile(""));  // an empty name is no error
  r.setFilename(file("m.wav", stereoWav(tone(50, 100, 200))));
  EXPECT_EQ(errorOf([&] { r.setReadBufferSize(10); }), 29679);
  EXPECT_EQ(r.ReadBufferSize(), 32768);
  EXPECT_EQ(errorOf([&] { r.SeekAbsolute(-1); }), 29678);
  EXPECT_EQ(errorOf([&] { r.SeekAbsolute(51); }), 29678);
  EXPECT_EQ(errorOf([&] { r.SeekAbsolute(50); }), 0);  // the end itself is a place
  EXPECT_EQ(errorOf([&] { r.SeekRelative(-20); }), 0);
  EXPECT_EQ(r.BufferStartPosition(), 4 * 30);
  EXPECT_EQ(errorOf([&] { r.SeekRelative(21); }), 29678);
  EXPECT_FALSE(r.Read());
  EXPECT_EQ(r.ReadSize(), 20);

  // A name that fails leaves the one before it.
  EXPECT_EQ(errorOf([&] { r.setFilename(dir.filePath("gone.wav")); }), 29672);
  EXPECT_EQ(r.Filename(), dir.filePath("m.wav"));
  r.CloseFile();
  EXPECT_EQ(errorOf([&] { r.setReadBufferSize(10); }), 0);
}

TEST_F(ReaderFixture, ABufferThatCannotBeHadIsInsufficientMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on a request this large";
#endif
  cWavReader r;
  r.setReadBufferSize(long(1) << 60);
  try {
    r.OpenFile(file("big.wav", stereoWav(tone(10, 100, 200))));
    FAIL() << "opened with an impossible buffer";
  } catch (const EncodeError& e) {
    EXPECT_EQ(e.Number, 29677);
    EXPECT_EQ(e.Description, "Insufficient memory");
  }
  r.setReadBufferSize(0);  // no buffer at all is no better
  EXPECT_THROW(r.OpenFile(dir.filePath("big.wav")), EncodeError);
}

}  // namespace
}  // namespace quorvel::record::testing
