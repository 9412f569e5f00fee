// Small files built to cost through the real quorvel-cli: each run of `lyrics` and `info`
// peaks under 1 GB of resident memory, ends within 30 s and prints a bounded output, and
// what the lyric bounds left out is said in one line on stderr.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <thread>

#include "package_files.h"
#include "song_files.h"
#include "testdata.h"

// Runs the built command-line program as a child process on costly files and checks its exit
// status, peak memory, time and output size. The memory figure belongs to one run alone because
// wait4 reports the usage of the child it reaps. runCli sends the child's output to files, which
// the tests then measure or read. The child gets the test's own environment through environ, which
// is how a TMPDIR set just before the call reaches it.
extern char** environ;

namespace quorvel::testing {
namespace {

struct ChildRun {
  // The raw wait status, to be read with WIFEXITED and WEXITSTATUS. It stays -1 when the spawn
  // fails; WIFEXITED(-1) is false on Linux, so the callers' exit check fails then too.
  int status = -1;
  long peakKb = 0;  // the child's own peak resident set
  double seconds = 0;
  bool timedOut = false;
};

// Runs quorvel-cli with stdout and stderr into files; killed past `limitSeconds`.
ChildRun runCli(const std::vector<std::string>& args, const QString& out, const QString& err,
                int limitSeconds) {
  const std::string exe = QUORVEL_BINARY_DIR "/bin/quorvel-cli";
  // The list holds bare pointers into exe and args, so both must outlive the spawn. It must end in
  // a null pointer, which is how the child's argument count is found.
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Opened in the child as descriptor 1. O_TRUNC matters because the first test uses the same two
  // files for run after run, and a shorter output must not keep the tail of a longer one.
  posix_spawn_file_actions_addopen(&fa, 1, QFile::encodeName(out).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, QFile::encodeName(err).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0) return r;
  rusage usage{};
  while (true) {
    // WNOHANG returns 0 while the child still runs, so the loop can also watch the clock. The 20
    // ms sleep between polls means the measured time can run slightly over the real one.
    const pid_t done = wait4(pid, &r.status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limitSeconds)) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      // After SIGKILL this wait blocks until the child is gone, which avoids a zombie and still
      // fills in the usage up to the kill.
      wait4(pid, &r.status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in kilobytes, so the tests' limit of 1024 * 1024 is 1 GiB.
  r.peakKb = usage.ru_maxrss;
  return r;
}

// Text that ends in a newline splits into a last empty piece, which cannot match a non-empty
// prefix and so adds nothing.
int linesStarting(const QByteArray& text, const QByteArray& prefix) {
  int n = 0;
  for (const QByteArray& line : text.split('\n')) n += line.startsWith(prefix);
  return n;
}

TEST(CliBounds, HostileLyricsCostLittle) {
  QTemporaryDir dir;
  // 32,767 tags on one line of 1,000 three-byte characters: 3 KB packed, and without a bound
  // on the characters of the whole timeline over a gigabyte as JSON.
  const QString wav = dir.filePath("b.wav");
  writeWav(wav, 0.5);
  QFile w(wav);
  ASSERT_TRUE(w.open(QIODevice::ReadOnly));
  // The tags take 327,670 bytes, the text 3,000 and the line end 2. Repeating the text for each
  // tag would make 32,767,000 characters, which is the growth the bound has to stop.
  const QByteArray lrc =
      QByteArray("[00:00.00]").repeated(32767) + QString(1000, QChar(0x5B57)).toUtf8() + "\r\n";
  const QString made = dir.filePath("wide.KPX");
  ASSERT_TRUE(makePackage(made, {{"BackingTrack.MP3", w.readAll()}, {"LIRICA.LRC", lrc}}));

  // The made package is always in the list; the shared files join it only if present, so the test
  // has something to run without them.
  std::vector<std::string> files{made.toStdString()};
  for (const char* name : {"hostile/t10k.KPX", "hostile/l3amp.mp3"})
    if (std::filesystem::is_regular_file(testdataFile(name)))
      files.push_back(testdataFile(name).string());

  for (const std::string& file : files) {
    for (const char* command : {"lyrics", "info"}) {
      SCOPED_TRACE(std::string(command) + " " + file);
      const QString out = dir.filePath("out.json"), err = dir.filePath("err.txt");
      const ChildRun r = runCli({command, file}, out, err, 30);
      ASSERT_FALSE(r.timedOut) << "still running after 30 s";
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "status " << r.status;
      EXPECT_LT(r.peakKb, 1024 * 1024) << "peak " << r.peakKb << " KB";
      EXPECT_LT(QFileInfo(out).size(), 64 << 20);
      QFile e(err);
      ASSERT_TRUE(e.open(QIODevice::ReadOnly));
      // Exactly one notice: none would hide that lyrics were left out, and a second would break
      // the one-line promise.
      EXPECT_EQ(linesStarting(e.readAll(), "quorvel: lyrics: "), 1);
      std::printf("%s %s: %ld KB, %.2f s, %lld bytes out\n", command,
                  QFileInfo(QString::fromStdString(file)).fileName().toUtf8().constData(), r.peakKb,
                  r.seconds, static_cast<long long>(QFileInfo(out).size()));
    }
  }
}

TEST(CliBounds, HostilePackagesAreRefusedOrReadWithinBounds) {
  // locked.KPX: every member behind a password, so nothing to hear (a render once wrote 4 GiB
  // of silence); sub.KPX: members in sub-folders.
  const struct {
    const char* file;
    const char* command;
    int status;
  } cases[] = {
      {"hostile/locked.KPX", "render", 1}, {"hostile/locked.KPX", "mixdown", 1},
      {"hostile/locked.KPX", "info", 1},   {"hostile/sub.KPX", "info", 0},
      {"hostile/sub.KPX", "lyrics", 0},    {"hostile/sub.KPX", "render", 0},
  };
  for (const auto& c : cases) {
    const auto file = testdataFile(c.file);
    if (!std::filesystem::is_regular_file(file)) continue;
    SCOPED_TRACE(std::string(c.command) + " " + c.file);
    // Fresh folders for each case, so that a WAV or a leftover temporary found below can only come
    // from this run.
    QTemporaryDir dir, tmp;
    const QString out = dir.filePath("out.txt"), err = dir.filePath("err.txt");
    const QString wav = dir.filePath("song.wav");
    std::vector<std::string> args{c.command, file.string()};
    const bool writes = std::string(c.command) == "render" || std::string(c.command) == "mixdown";
    if (writes) args.insert(args.end(), {"-o", wav.toStdString()});
    // Set only around the run. The next case's own QTemporaryDir objects are created after the
    // unset, so they do not land inside this folder.
    qputenv("TMPDIR", tmp.path().toUtf8());
    const ChildRun r = runCli(args, out, err, 30);
    qunsetenv("TMPDIR");
    ASSERT_FALSE(r.timedOut) << "still running after 30 s";
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == c.status) << "status " << r.status;
    EXPECT_LT(r.peakKb, 1024 * 1024) << "peak " << r.peakKb << " KB";
    if (writes && c.status != 0) {
      EXPECT_FALSE(QFileInfo::exists(wav)) << "written though refused";
    }
    if (writes && c.status == 0) {
      EXPECT_LT(QFileInfo(wav).size(), 64 << 20);
    }
    EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << "a temporary was left in TMPDIR";
  }
}

}  // namespace
}  // namespace quorvel::testing
