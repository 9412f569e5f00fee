// Inputs the command line must neither wait on nor read forever (FIFOs, devices), and names
// that are not UTF-8, through the real executable: its argv is where such a name arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "common/input_file.h"
#include "odd_files.h"
#include "wav_reader.h"

// Starts the built executable with raw byte arguments and collects its exit code, output and
// running time. The fixture's folder gets songs and a font under Latin-1 names, FIFOs, and links
// to /dev/zero. A table of commands then goes through runRaw one by one, with a FifoGuard on each
// FIFO to tell whether anything waited there. Names are kept as bytes for the command line, and
// named() turns them into QString for Qt and the file helpers.
extern char** environ;

namespace quorvel::cli::testing {
namespace {

using quorvel::testing::FifoGuard;

const QByteArray kExe = QUORVEL_BINARY_DIR "/bin/quorvel-cli";
// A font installed on the system, which may be absent. The test looks for it first and leaves out
// the case that has to render with it.
const char* const kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The initial values describe a failed start: not finished and code -1. The code is also -1 when
// the process was ended by a signal, as happens after the time limit.
struct RawRun {
  bool finished = false;
  int code = -1;
  QByteArray out, err;
  qint64 ms = 0;
};

// Runs quorvel-cli with arguments given as bytes (QProcess would re-encode a name that is
// not UTF-8); killed after `limitMs`, so a run that waits or reads forever fails the test.
RawRun runRaw(const std::vector<QByteArray>& args, int limitMs = 20000) {
  RawRun r;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the child. The copies made by dup2 do not
  // inherit the flag, so the child has the pipes just as its standard output and error.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return r;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], STDERR_FILENO);
  // A command that tries to read standard input gets end of file at once instead of waiting for
  // the terminal of whoever runs the tests.
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The array points into the buffers of kExe and args without copying them, so both must stay
  // unchanged until the process is started. The casts are there because posix_spawn takes
  // non-const pointers; the closing null pointer is required.
  std::vector<char*> argv{const_cast<char*>(kExe.constData())};
  for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kExe.constData(), &fa, nullptr, argv.data(), environ);
  // The parent must close its own write ends once the child is started. While they are open the
  // pipes never report end of file, and the loop below would run until the limit each time.
  posix_spawn_file_actions_destroy(&fa);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  QElapsedTimer t;
  t.start();
  if (spawned == 0) {
    // Both pipes are watched together. Reading one to its end first could block for good if the
    // child filled the other and stopped to wait for room.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && t.elapsed() < limitMs) {
      // Wakes up at least every 100 ms so that the time limit is checked even when the child
      // writes nothing.
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        // POLLHUP counts as well, because a closed pipe with nothing left to read may report that
        // alone, and a read is what confirms the end.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
          sinks[i]->append(buf, got);
        } else {
          // poll() ignores negative descriptors, so a finished pipe no longer wakes the loop. The
          // descriptor itself is closed at the end through outPipe or errPipe.
          fds[i].fd = -1;
          --open;
        }
      }
    }
    // A pipe still open here means that the limit was reached. Killing the child lets waitpid
    // return, which also clears away the ended process.
    if (open > 0) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.finished = open == 0 && WIFEXITED(status);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.ms = t.elapsed();
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return r;
}

// A 16-bit stereo WAV of a quiet 440 Hz tone.
std::string toneWav(double seconds) {
  // Gives the low n bytes of v, lowest first, as WAV needs: 44100 is AC44 in hex, so le(44100, 4)
  // is 44 AC 00 00.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  const auto frames = uint32_t(seconds * 44100);
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * i / 44100));
    // The same sample goes to left and right, 4 bytes a frame: one second is 44100 frames or
    // 176400 bytes.
    data += le(uint16_t(v), 2) + le(uint16_t(v), 2);
  }
  // The 36 covers what follows the RIFF size field before the samples: 4 bytes of WAVE, 24 of the
  // fmt chunk and 8 of the data chunk's header. The fmt values are PCM, 2 channels, 44100 frames a
  // second, 176400 bytes a second, 4 bytes a frame and 16 bits.
  return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
         le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" +
         le(uint32_t(data.size()), 4) + data;
}

// Two lines of lyrics over a note, 2 s at 120 bpm.
std::string smallKaraoke() {
  Track conductor;
  conductor.metaAt(0, 0x03, "Canzone").tempoAt(0, 500000);
  Track words;
  const std::pair<uint32_t, const char*> syllables[] = {{480, "Caf"},  {600, "fe "},  {720, "e "},
                                                        {960, "/lat"}, {1080, "te "}, {1200, "mac"},
                                                        {1320, "chia"}};
  for (const auto& [tick, text] : syllables) words.metaAt(tick, 0x05, text);
  words.noteAt(480, 1440, 69);
  // The end at tick 1920 is four quarters of half a second, the 2 s that info must report.
  const QByteArray f = smf(1, 480, {conductor.endAt(0), words.endAt(1920)});
  return f.toStdString();
}

int64_t wavFrames(const QByteArray& name) {
  return quorvel::testing::readWav(name.toStdString(), false).frames;
}

class CliInputs : public ::testing::Test {
 protected:
  // The name's bytes in the test's folder.
  QByteArray at(const QByteArray& name) const { return localFileName(dir_.path()) + '/' + name; }
  static QString named(const QByteArray& bytes) { return fileNameFromLocal(bytes); }
  // Runs before dir_ is destroyed, while the folder and its specially named entries are still
  // there.
  void TearDown() override { quorvel::testing::removeRawEntries(dir_.path()); }
  QTemporaryDir dir_;
};

TEST_F(CliInputs, Latin1NamesWorkFifosAndDevicesFailFast) {
  const bool haveFont = QFileInfo::exists(kFont);
  // E9 is é in Latin-1, but followed by a dot it is not valid UTF-8.
  const QByteArray kar = at("caf\xE9.kar"), wav = at("caf\xE9.wav");
  ASSERT_TRUE(quorvel::testing::writeRaw(named(kar), smallKaraoke()));
  ASSERT_TRUE(quorvel::testing::writeRaw(named(wav), toneWav(1.0)));
  const QByteArray fifoKar = at("pipe.kar"), fifoMp3 = at("pipe.mp3");
  const QByteArray zeroKar = at("zero.kar"), zeroWav = at("zero.wav");
  for (const QByteArray& f : {fifoKar, fifoMp3}) ASSERT_TRUE(quorvel::testing::makeFifo(named(f)));
  // /dev/zero delivers bytes without end, so a command that tried to read the whole "song" would
  // run into the time limit.
  for (const QByteArray& z : {zeroKar, zeroWav})
    ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", named(z)));
  // The font gets a Latin-1 name of its own, so --soundfont is tested with one as well as the song
  // and the output.
  const QByteArray font = at("f\xF6nt.sf2"), fifoFont = at("pipe.sf2");
  if (haveFont) {
    ASSERT_TRUE(quorvel::testing::makeLink(kFont, named(font)));
  }
  ASSERT_TRUE(quorvel::testing::makeFifo(named(fifoFont)));
  const QByteArray out = at("out.wav");

  struct Case {
    std::vector<QByteArray> args;
    const char* failure;  // what stderr says, or nullptr when the command works
    // False also for the refused songs rendered with kFont: the message must be about the song,
    // whether or not the font is installed.
    bool needsFont;
  } const cases[] = {
      {{"info", kar}, nullptr, false},
      {{"lyrics", kar}, nullptr, false},
      {{"render", kar, "-o", out, "--soundfont", font}, nullptr, true},
      {{"info", wav}, nullptr, false},
      {{"lyrics", wav}, nullptr, false},
      {{"render", wav, "-o", out}, nullptr, false},
      {{"info", fifoKar}, "pipe.kar: is a FIFO (named pipe), not a regular file", false},
      {{"lyrics", fifoKar}, "pipe.kar: is a FIFO", false},
      {{"render", fifoKar, "-o", out, "--soundfont", kFont}, "pipe.kar: is a FIFO", false},
      {{"info", fifoMp3}, "pipe.mp3: is a FIFO", false},
      {{"lyrics", fifoMp3}, "pipe.mp3: is a FIFO", false},
      {{"render", fifoMp3, "-o", out}, "pipe.mp3: is a FIFO", false},
      {{"info", zeroKar}, "zero.kar: is a device, not a regular file", false},
      {{"lyrics", zeroKar}, "zero.kar: is a device", false},
      {{"render", zeroKar, "-o", out, "--soundfont", kFont}, "zero.kar: is a device", false},
      {{"info", zeroWav}, "zero.wav: is a device", false},
      {{"render", zeroWav, "-o", out}, "zero.wav: is a device", false},
      {{"render", kar, "-o", out, "--soundfont", fifoFont}, "no SoundFont: ", false},
      // Messages show such a name as the person reads it.
      {{"info", at("caf\xE9-missing.kar")}, "caf\xC3\xA9-missing.kar: no such file", false},
  };
  for (const Case& c : cases) {
    QByteArray line;
    for (const QByteArray& a : c.args) line += a + ' ';
    SCOPED_TRACE(line.toStdString());
    if (c.needsFont && !haveFont) continue;
    // Clears the result of the case before, so a file found afterwards was written by this run.
    QFile::remove(named(out));
    bool waited = false;
    RawRun r;
    {
      // The guards stand for this one run. Their answers have to be read before the block ends and
      // destroys them, which is why waited is declared outside.
      const FifoGuard guards[] = {FifoGuard(named(fifoKar)), FifoGuard(named(fifoMp3)),
                                  FifoGuard(named(fifoFont))};
      r = runRaw(c.args);
      for (const FifoGuard& g : guards) waited = waited || g.fired();
    }
    ASSERT_TRUE(r.finished) << "still running after " << r.ms << " ms";
    EXPECT_FALSE(waited) << "waited on a FIFO";
    if (c.failure) {
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.contains(c.failure)) << r.err.toStdString();
      EXPECT_TRUE(r.out.isEmpty());
      EXPECT_FALSE(QFile::exists(named(out)));
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    if (c.args[0] == "render") {
      // The bound lies a little below the 44100 frames of the one-second tone; the karaoke song is
      // longer.
      EXPECT_GT(wavFrames(out), 40000) << "a second or more of audio";
      continue;
    }
    const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
    ASSERT_FALSE(doc.isEmpty()) << r.out.toStdString();
    if (c.args[0] == "info") {
      // The karaoke song lasts 2 s and the tone 1 s.
      EXPECT_EQ(doc["lengthSeconds"], c.args[1] == kar ? 2 : 1);
    } else if (c.args[1] == kar) {
      // Asked just of the karaoke song; the tone has no lyrics, so for it a non-empty document is
      // enough.
      EXPECT_EQ(doc["ready"], true) << r.out.toStdString();
    }
  }

  // An output name that is not UTF-8 is written under the bytes given.
  const QByteArray latin1Out = at("s\xF6ng.wav");
  const RawRun r = runRaw({"render", wav, "-o", latin1Out});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  // Reading the file back by the same bytes shows that the name was not converted on its way to
  // the disk.
  EXPECT_GT(wavFrames(latin1Out), 40000);
}

}  // namespace
}  // namespace quorvel::cli::testing
