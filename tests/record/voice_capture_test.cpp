// The voice capture into memory: the header after stop, the growth steps, the limits, the
// disk copy written as blocks arrive, the shift that lines the voice up, and a full disk.
#include "record/voice_capture.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/engine/testing.h"
#include "record/wav_header.h"

using namespace quorvel;
using namespace quorvel::record;

namespace {

// A block whose every 16-bit sample is its running sample number, so gaps and reorderings
// show as a break in the sequence.
std::vector<int16_t> block(uint32_t& next, uint32_t bytes) {
  std::vector<int16_t> b(bytes / 2);
  for (auto& v : b) v = int16_t(next++);
  return b;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sample numbers run on from `first` without a gap.
::testing::AssertionResult counts(const QByteArray& data, uint32_t first) {
  const auto* s = reinterpret_cast<const int16_t*>(data.constData());
  for (qsizetype i = 0; i < data.size() / 2; ++i)
    if (s[i] != int16_t(first + uint32_t(i)))
      return ::testing::AssertionFailure() << "sample " << i << " is " << s[i];
  return ::testing::AssertionSuccess();
}

struct Capture : ::testing::Test {
  QTemporaryDir dir;
  CaptureImage state;
  VoiceCapture cap{state};
  void SetUp() override {
    state.RecStep = kRecStep;
    cap.setFolder(dir.path());
  }
};

}  // namespace

TEST_F(Capture, HeaderSizesAndEveryBlockInOrderAcrossGrowthSteps) {
  struct Case {
    const char* what;
    std::vector<uint32_t> blocks;
  } cases[] = {
      {"stopped at once", {}},
      {"one block", {3528}},
      {"blocks up to just below a step", {199956 - 3528, 3528}},
      {"blocks ending exactly on a step", {199956}},
      {"several steps of 20 ms blocks", std::vector<uint32_t>(400, 3528)},
      {"blocks larger than a step", {250000, 450000, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(cap.beginImage());
    uint32_t next = 0, total = 0;
    for (uint32_t bytes : c.blocks) {
      const auto b = block(next, bytes);
      ASSERT_TRUE(cap.takeBlock(b.data(), bytes));
      total += bytes;
    }
    cap.StopVoiceRec();
    ASSERT_EQ(state.RecLength, int32_t(44 + total));
    // The disk copy made while capturing already holds the whole take.
    const QByteArray copy = fileBytes(cap.voicePath());
    ASSERT_TRUE(cap.WriteVoiceFile());
    const QByteArray file = fileBytes(cap.voicePath());
    EXPECT_EQ(copy, file);
    ASSERT_EQ(file.size(), 44 + qsizetype(total));
    const auto* h = reinterpret_cast<const uint8_t*>(file.constData());
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(readLe32(h + 4), uint32_t(file.size() - 8));
    EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(file.mid(36, 4), "data");
    EXPECT_EQ(readLe32(h + 40), uint32_t(file.size() - 44));
    EXPECT_EQ(readLe32(h + 24), 44100u);
    EXPECT_EQ(readLe32(h + 28), 176400u);
    EXPECT_TRUE(counts(file.mid(44), 0));
    EXPECT_EQ(std::memcmp(state.RecBuffer.load(), file.constData(), size_t(file.size())), 0);
  }
}

TEST_F(Capture, TheGrowthRuleKeepsTheImageAheadOfEveryBlock) {
  // Each growth goes to the length, the block and one step more: never a write past it.
  struct Case {
    int32_t length;
    uint32_t block;
    bool grows;
  } cases[] = {{44, 3528, false},     {196472, 3528, true}, {196471, 3528, false},
               {200000, 3528, false}, {399999, 1, true},    {44, 250000, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(needsGrowth(c.length, kRecStep, c.block), c.grows) << c.length << "+" << c.block;
    if (c.grows) {
      EXPECT_EQ(grownSize(c.length, kRecStep, c.block), c.length + c.block + kRecStep);
    }
  }
}

TEST_F(Capture, TheSizeLimitEndsTheCaptureAndKeepsWhatFits) {
  cap.setMaxLength(44 + 10000);
  ASSERT_TRUE(cap.beginImage());
  uint32_t next = 0;
  auto b = block(next, 4000);
  EXPECT_TRUE(cap.takeBlock(b.data(), 4000));
  b = block(next, 4000);
  EXPECT_TRUE(cap.takeBlock(b.data(), 4000));
  b = block(next, 4000);
  EXPECT_FALSE(cap.takeBlock(b.data(), 4000));  // the capture ends here
  EXPECT_EQ(cap.endedBy(), VoiceCapture::Ended::SizeLimit);
  cap.StopVoiceRec();
  ASSERT_TRUE(cap.WriteVoiceFile());
  const QByteArray file = fileBytes(cap.voicePath());
  ASSERT_EQ(file.size(), 44 + 10000);
  EXPECT_TRUE(counts(file.mid(44), 0));
}

TEST_F(Capture, AFailedGrowthEndsTheCaptureAndKeepsTheTakeSoFar) {
  cap.setGrow([](void*, size_t) -> void* { return nullptr; });
  ASSERT_TRUE(cap.beginImage());
  uint32_t next = 0;
  int taken = 0;
  for (;;) {
    const auto b = block(next, 3528);
    if (!cap.takeBlock(b.data(), 3528)) break;
    ++taken;
  }
  EXPECT_EQ(cap.endedBy(), VoiceCapture::Ended::OutOfMemory);
  cap.StopVoiceRec();
  ASSERT_TRUE(cap.WriteVoiceFile());
  const QByteArray file = fileBytes(cap.voicePath());
  EXPECT_EQ(file.size(), 44 + qsizetype(taken) * 3528);
  EXPECT_GT(taken, 50);  // the first step held those
  EXPECT_TRUE(counts(file.mid(44), 0));
}

TEST_F(Capture, TheShiftDropsLeadingFramesOrPutsSilenceInFront) {
  ASSERT_TRUE(cap.beginImage());
  uint32_t next = 2;                 // sample numbers from 2, so a silent frame (0, 0) stands out
  const auto b = block(next, 4000);  // 1000 frames
  ASSERT_TRUE(cap.takeBlock(b.data(), 4000));
  cap.StopVoiceRec();
  struct Case {
    int64_t shift;
    qsizetype frames;
    qsizetype silent;
    uint32_t firstSample;
  } cases[] = {{0, 1000, 0, 2}, {10, 990, 0, 22}, {-25, 1025, 25, 2}, {5000, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    ASSERT_TRUE(cap.WriteVoiceFile(c.shift));
    const QByteArray file = fileBytes(cap.voicePath());
    ASSERT_EQ(file.size(), 44 + c.frames * 4);
    const auto* h = reinterpret_cast<const uint8_t*>(file.constData());
    EXPECT_EQ(readLe32(h + 4), uint32_t(file.size() - 8));
    EXPECT_EQ(readLe32(h + 40), uint32_t(file.size() - 44));
    EXPECT_EQ(file.mid(44, int(c.silent * 4)), QByteArray(int(c.silent * 4), '\0'));
    if (c.frames > c.silent) {
      EXPECT_TRUE(counts(file.mid(44 + int(c.silent * 4)), c.firstSample));
    }
  }
  // The image itself is never shifted: each write starts from the take as captured.
  EXPECT_EQ(state.RecLength, 44 + 4000);
}

TEST_F(Capture, AFullDiskSaysWhyKeepsTheTakeAndTheOldFileAndSavesOnceThereIsRoom) {
  const QString mnt = dir.filePath("small");
  ASSERT_TRUE(QDir(dir.path()).mkdir("small"));
  if (mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << ")";
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mnt)};
  const QString filler = mnt + "/other files";
  {
    QFile f(filler);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200 * 1024, 'x'));
  }
  cap.setFolder(mnt);
  ASSERT_TRUE(cap.beginImage());
  uint32_t next = 0;
  for (int i = 0; i < 40; ++i) {  // 141 kB: more than the disk has left
    const auto b = block(next, 3528);
    ASSERT_TRUE(cap.takeBlock(b.data(), 3528));  // the capture itself goes on
  }
  cap.StopVoiceRec();
  EXPECT_NE(cap.journalFault().indexOf("No space left on device"), -1)
      << cap.journalFault().toStdString();
  // What the disk copy got stays as it is: a readable start of the take.
  const QByteArray copy = fileBytes(cap.voicePath());
  QString why;
  EXPECT_FALSE(cap.WriteVoiceFile(0, &why));
  EXPECT_NE(why.indexOf("No space left on device"), -1) << why.toStdString();
  EXPECT_EQ(fileBytes(cap.voicePath()), copy);
  EXPECT_GT(copy.size(), 44);
  EXPECT_EQ(readLe32(reinterpret_cast<const uint8_t*>(copy.constData()) + 4) + 8,
            uint32_t(copy.size()) / 4 * 4);
  EXPECT_TRUE(counts(copy.mid(44), 0));
  ASSERT_EQ(state.RecLength, 44 + 40 * 3528);
  // Room is made, and the same take is saved whole.
  QFile::remove(filler);
  ASSERT_TRUE(cap.WriteVoiceFile(0, &why)) << why.toStdString();
  const QByteArray file = fileBytes(cap.voicePath());
  ASSERT_EQ(file.size(), 44 + 40 * 3528);
  EXPECT_TRUE(counts(file.mid(44), 0));
}

namespace {
// The input as a running count: each frame's samples are the next value of a sequence
// that 16 bits hold exactly.
void countFrames(float* st, size_t frames, void* user) {
  auto* n = static_cast<int64_t*>(user);
  for (size_t i = 0; i < frames; ++i, ++*n) {
    const float v = float(*n % 65535 - 32767) / 32767.0f;
    st[2 * i] = st[2 * i + 1] = v;
  }
}
}  // namespace

TEST_F(Capture, SixtyMinutesFromTheNullInputKeepEveryBlock) {
  // The null input 120 times faster than real time: an hour in half a minute. Faster, the
  // disk of a loaded machine can fall behind the copy, which the capture then reports.
  int64_t produced = 0;
  quorvel::audio::testing::useNullInput(true, 120.0, countFrames, &produced);
  ASSERT_TRUE(BASS_RecordInit(-1));
  ASSERT_TRUE(cap.StartVoiceRec());
  const int64_t hour = int64_t(3600) * 44100;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (state.RecLength.load() < 44 + hour * 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  cap.StopVoiceRec();
  EXPECT_TRUE(BASS_RecordFree());
  quorvel::audio::testing::useNullInput(false);
  const int64_t frames = (int64_t(state.RecLength.load()) - 44) / 4;
  ASSERT_GE(frames, hour);
  EXPECT_EQ(cap.journalFault(), "");
  EXPECT_EQ(cap.endedBy(), VoiceCapture::Ended::No);
  // Every frame, in order, in memory and in the copy written as the blocks came.
  auto firstGap = [](const int16_t* pcm, int64_t count) -> int64_t {
    for (int64_t i = 0; i < count; ++i)
      if (pcm[2 * i] != int16_t(i % 65535 - 32767) || pcm[2 * i + 1] != pcm[2 * i]) return i;
    return -1;
  };
  EXPECT_EQ(firstGap(reinterpret_cast<const int16_t*>(state.RecBuffer.load() + 44), frames), -1);
  QFile copy(cap.voicePath());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.size(), 44 + frames * 4);
  const uchar* mapped = copy.map(0, copy.size());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(readLe32(mapped + 40), uint32_t(frames * 4));
  EXPECT_EQ(firstGap(reinterpret_cast<const int16_t*>(mapped + 44), frames), -1);
}
