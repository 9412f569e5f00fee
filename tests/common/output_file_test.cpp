// The output step on real files: links, devices, FIFOs, full file systems, signals.
#include "common/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <string>

namespace quorvel {
namespace {

// A file that cannot be opened yields a marker text, so a missing file is not mistaken for an
// empty one.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Sets the mode with chmod after writing, because the mode QFile gives a new file depends on the
// umask and an existing file keeps its old one.
void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Uses lstat, which does not follow a final link, so a link shows as S_ISLNK rather than as its
// target. 0 stands for a path that does not exist.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QStringList temporaries(const QString& dir) {
  // The names begin with a dot, so without QDir::Hidden the list would be empty whatever was left
  // behind.
  return QDir(dir).entryList({".quorvel-*"}, QDir::Hidden | QDir::Files | QDir::System);
}

// Runs `body` in a child process and returns its wait status.
int inChild(const std::function<int()>& body) {
  // Empties the stdio buffers first, so the child does not inherit pending output that it could
  // print a second time.
  fflush(nullptr);
  const pid_t pid = fork();
  // _exit skips the exit handlers and static destructors that belong to the parent's test run.
  // Objects local to body() have already been destroyed by then.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class OutputFileTest : public ::testing::Test {
 protected:
  // A fixed mask makes the 0644 expected of newly made files independent of the environment the
  // tests run in.
  void SetUp() override { oldMask_ = umask(022); }
  void TearDown() override { umask(oldMask_); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
  mode_t oldMask_ = 0;
};

TEST_F(OutputFileTest, ReplacesRegularFilesAndWritesThroughLinks) {
  ASSERT_EQ(mkdir(QFile::encodeName(path("sub")).constData(), 0755), 0);
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* written;  // the file that gets the new bytes
    mode_t mode;
  } const cases[] = {
      {"new.txt", [] {}, "new.txt", 0644},
      {"kept.txt", [&] { put(path("kept.txt"), "old", 0640); }, "kept.txt", 0640},
      {"exec.sh", [&] { put(path("exec.sh"), "old", 0750); }, "exec.sh", 0750},
      {"link.txt",
       [&] {
         // The odd modes in this table (0600, 0604, 0640, 0750) differ from the 0644 of a new
         // file, so a mode that was not carried over shows up.
         put(path("sub/real.txt"), "old", 0600);
         // A relative link target is resolved from the folder that holds the link, here the
         // temporary folder itself.
         ASSERT_TRUE(QFile::link("sub/real.txt", path("link.txt")));
       },
       "sub/real.txt", 0600},
      {"chain.txt",
       [&] {
         put(path("sub/end.txt"), "old", 0604);
         // Two hops, one relative and one absolute: chain.txt leads to sub/middle.txt, which leads
         // to sub/end.txt. The bytes must land at the end, and no link on the way may be replaced.
         ASSERT_TRUE(QFile::link(path("sub/end.txt"), path("sub/middle.txt")));
         ASSERT_TRUE(QFile::link("sub/middle.txt", path("chain.txt")));
       },
       "sub/end.txt", 0604},
      {"dangling.txt", [&] { ASSERT_TRUE(QFile::link("sub/made.txt", path("dangling.txt"))); },
       "sub/made.txt", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    QString error;
    ASSERT_TRUE(writeFileAtomically(path(c.name), "new bytes", &error)) << error.toStdString();
    EXPECT_EQ(contents(path(c.written)), "new bytes");
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, which
    // the next check covers.
    EXPECT_EQ(modeOf(path(c.written)) & 07777, c.mode);
    EXPECT_TRUE(S_ISREG(modeOf(path(c.written))));
    // The two names differ just in the rows that write through a link.
    if (QString(c.name) != c.written) {
      EXPECT_TRUE(S_ISLNK(modeOf(path(c.name)))) << "the link stays a link";
    }
    // Both folders are searched, since a temporary could be left beside the link or beside the
    // file it leads to.
    EXPECT_EQ(temporaries(dir_.path()) + temporaries(path("sub")), QStringList{});
  }
}

TEST_F(OutputFileTest, RefusesWhatIsNotARegularFile) {
  // Nobody reads this FIFO, so a blocking open for writing would hang the test instead of failing
  // it.
  ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
  ASSERT_TRUE(QFile::link("/dev/null", path("to-null")));
  ASSERT_TRUE(QFile::link("folder", path("to-folder")));
  // A link may be made before its target exists, so the two can name each other. Following either
  // one ends in ELOOP.
  ASSERT_TRUE(QFile::link("loop-b", path("loop-a")));
  ASSERT_TRUE(QFile::link("loop-a", path("loop-b")));
  struct Case {
    QString target;
    const char* message;
    // Tells from the lstat mode whether the target is still what was planted. The last row expects
    // 0, modeOf's answer for a missing path.
    bool (*still)(mode_t);
  } const cases[] = {
      {path("fifo"), "it is a FIFO, not a regular file", [](mode_t m) { return S_ISFIFO(m); }},
      {"/dev/null", "it is a device, not a regular file", [](mode_t m) { return S_ISCHR(m); }},
      {path("to-null"), "it is a device", [](mode_t m) { return S_ISLNK(m); }},
      {path("folder"), "it is a folder", [](mode_t m) { return S_ISDIR(m); }},
      {path("to-folder"), "it is a folder", [](mode_t m) { return S_ISLNK(m); }},
      {path("loop-a"), "Too many levels of symbolic links", [](mode_t m) { return S_ISLNK(m); }},
      {path("no/such/folder/x"), "No such file or directory", [](mode_t m) { return m == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    QString error;
    EXPECT_FALSE(writeFileAtomically(c.target, "x", &error));
    // The message names the path as the caller gave it, even where that is a link to something
    // else.
    EXPECT_TRUE(error.startsWith("cannot write " + c.target + ": ")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    EXPECT_TRUE(c.still(modeOf(c.target)));
  }
  // Matters when the tests run as root, which has the rights to replace the device node with a
  // plain file.
  EXPECT_EQ(modeOf("/dev/null") & S_IFMT, S_IFCHR);
  EXPECT_EQ(temporaries(dir_.path()), QStringList{});
}

TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  // The kernel refuses writes past RLIMIT_FSIZE: a failing writer on any machine.
  const QString target = path("song.wav");
  put(target, "the good take", 0640);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write fails with
  // EFBIG instead, which is the error text checked below.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The first block of 3000 bytes fits, and the second would end at 6000, past the limit. Only the
  // soft limit is lowered, so it can be raised again without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString error;
  OutputFile out(target);
  // Results are collected here and checked once the limit is restored. An ASSERT that left early
  // would keep the limit for later tests, and the test program's own output to a file could hit
  // it.
  const bool opened = out.open(&error);
  const QByteArray block(3000, 'x');
  const bool first = out.write(block.constData(), block.size(), &error);
  const bool second = out.write(block.constData(), block.size(), &error);
  // Copied before commit() can touch the string, to show that commit reports the first failure
  // again.
  const QString writeError = error;
  const bool committed = out.commit(&error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(opened);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(writeError, "cannot write " + target + ": File too large");
  EXPECT_FALSE(committed) << "a file with a hole must never replace the old one";
  EXPECT_EQ(error, writeError);
  EXPECT_EQ(contents(target), "the good take");
  EXPECT_EQ(modeOf(target) & 07777, 0640u);
  EXPECT_EQ(temporaries(dir_.path()), QStringList{});
}

TEST_F(OutputFileTest, AFullFileSystem) {
  const QString mnt = path("small");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("small"));
  // Mounting needs privileges that many test machines do not give, so a refusal skips the test.
  if (mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << ")";
  // Unmounts on whatever path leaves the test, before the fixture removes its temporary folder.
  // MNT_DETACH works even while something still uses the mount.
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mnt)};
  const QString target = mnt + "/out.wav";
  put(target, "the good take");
  QString error;
  // 200 KB cannot fit in 64 KB, so the write must fail partway with ENOSPC.
  EXPECT_FALSE(writeFileAtomically(target, QByteArray(200 * 1024, 'x'), &error));
  EXPECT_EQ(error, "cannot write " + target + ": No space left on device");
  EXPECT_EQ(contents(target), "the good take");
  EXPECT_EQ(temporaries(mnt), QStringList{});
  // What fits still goes through on the same file system.
  EXPECT_TRUE(writeFileAtomically(target, QByteArray(16 * 1024, 'y'), &error));
  // Also shows that the failed attempt gave its space back: a leftover that filled the 64 KB would
  // leave no room for these 16.
  EXPECT_EQ(contents(target), QByteArray(16 * 1024, 'y'));
}

TEST_F(OutputFileTest, SeeksBackToPatchAHeaderAndDropsAnUncommittedFile) {
  const QString target = path("sizes.bin");
  {
    OutputFile out(target);
    QString error;
    ASSERT_TRUE(out.open(&error)) << error.toStdString();
    EXPECT_TRUE(out.canSeek());
    // Twelve bytes go out, then the first four are overwritten. The position drops to 4 while the
    // length stays 12, so the committed file reads 0012-payload.
    EXPECT_TRUE(out.write("xxxx-payload", 12, &error));
    EXPECT_EQ(out.pos(), 12);
    EXPECT_TRUE(out.seek(0, &error));
    EXPECT_TRUE(out.write("0012", 4, &error));
    EXPECT_EQ(out.pos(), 4);
    EXPECT_FALSE(QFile::exists(target)) << "nothing at the target before the commit";
    EXPECT_TRUE(QFile::exists(out.temporaryPath()));
    // Within one folder, a rename onto the target does not have to cross file systems.
    EXPECT_EQ(QFileInfo(out.temporaryPath()).absolutePath(), dir_.path());
    ASSERT_TRUE(out.commit(&error)) << error.toStdString();
  }
  EXPECT_EQ(contents(target), "0012-payload");

  put(target, "kept");
  QString temp;
  {
    // This object leaves its scope without a commit, so its destructor has to remove the temporary
    // and leave the target alone.
    OutputFile out(target);
    QString error;
    ASSERT_TRUE(out.open(&error));
    ASSERT_TRUE(out.write("abandoned", 9, &error));
    // Saved now because the object is gone when the check runs.
    temp = out.temporaryPath();
  }
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_EQ(contents(target), "kept");
}

TEST_F(OutputFileTest, StandardOutputIsWrittenDirectly) {
  // In a child whose standard output is a file, a pipe or /dev/full.
  auto writeToStdout = [](int fd, bool patch) {
    return inChild([=] {
      // Done in the child, so the test program's own standard output stays as it was.
      dup2(fd, STDOUT_FILENO);
      OutputFile out("-");
      QString error;
      // The exit codes tell the parent which step failed: 3 open or first write, 4 a seek refused
      // as illegal, 5 another seek error, 6 the patch, 7 the commit.
      if (!out.open(&error) || !out.write("xxxx-data", 9, &error)) return 3;
      if (patch && !out.seek(0, &error)) return error.contains("Illegal seek") ? 4 : 5;
      if (patch && !out.write("0004", 4, &error)) return 6;
      return out.commit(&error) ? 0 : 7;
    });
  };
  const QString file = path("stdout.bin");
  const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WEXITSTATUS(writeToStdout(fd, true)), 0);
  ::close(fd);
  EXPECT_EQ(contents(file), "0004-data");

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The nine bytes were written before the refused seek, so they are already in the pipe and are
  // read back below.
  EXPECT_EQ(WEXITSTATUS(writeToStdout(pipeFds[1], true)), 4) << "a pipe cannot seek";
  ::close(pipeFds[1]);
  // The zero fill ends the nine bytes as a C string for the comparison.
  char got[16] = {};
  EXPECT_EQ(read(pipeFds[0], got, sizeof got), 9);
  EXPECT_STREQ(got, "xxxx-data");
  ::close(pipeFds[0]);

  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // /dev/full refuses writes with ENOSPC. Code 3 rather than 7 shows that the error appears at the
  // write and is not held back until the commit.
  EXPECT_EQ(WEXITSTATUS(writeToStdout(full, false)), 3);
  ::close(full);
}

// With a registered folder full of files, and a task that saves a file first.
TEST_F(OutputFileTest, SignalsRemoveTheTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const QString target = path("interrupted.wav");
    const QString folder = path("work"), saved = path("saved.txt");
    // Removes the file saved in the round before, so that "rescued" must come from this signal.
    QFile::remove(saved);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // The handler goes in first, so no temporary exists at a time when a signal would leave it
      // behind.
      installTemporaryFileCleanup();
      addSignalCleanupTask([&] { writeFileAtomically(saved, "rescued", nullptr); });
      if (!QDir().mkpath(folder + "/sub")) _exit(5);
      put(folder + "/sub/member.wav", "extracted");
      // The process dies by the signal, so this guard's destructor does not run. The folder can
      // disappear only through the signal cleanup.
      const RemovedOnSignal guard(QFile::encodeName(folder), TemporaryKind::Folder);
      OutputFile out(target);
      QString error;
      if (!out.open(&error) || !out.write("half", 4, &error)) _exit(3);
      // Tells the parent that the task, the folder and the half-written file are in place. Without
      // it the signal could arrive before there was anything to clean up.
      if (::write(ready[1], "r", 1) != 1) _exit(4);
      for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // One temporary before the signal proves that its absence afterwards is the cleanup's work.
    EXPECT_EQ(temporaries(dir_.path()).size(), 1);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    // A handler that merely called exit would show as a normal exit. The parent must see death by
    // the same signal, as shells do.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "the signal still ends it";
    EXPECT_EQ(temporaries(dir_.path()), QStringList{});
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(contents(saved), "rescued");
  }
}

}  // namespace
}  // namespace quorvel
