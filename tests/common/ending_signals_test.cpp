// The signals that end a program, taken on a thread of its own: the program's work on them
// runs there and then it ends by the signal; a second signal does not wait for that work;
// without a handler, or for a signal the user ignores, nothing changes. Each case in a child
// process, with a temporary output file that must not outlive it.
#include "common/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "common/output_file.h"

namespace quorvel {
namespace {

enum class Work { EndsBySignal, NeverEnds, None };

TEST(EndingSignals, TheWorkRunsOnItsThreadThenTheSignalEndsTheProgram) {
  struct Case {
    const char* what;
    Work work;
    bool hupIgnored;
    std::vector<int> sent;
    int endedBy;
    const char* workDone;  // what the work noted, empty when it did not run
  } cases[] = {
      {"the work, then the signal's end", Work::EndsBySignal, false, {SIGTERM}, SIGTERM, "15"},
      {"SIGINT likewise", Work::EndsBySignal, false, {SIGINT}, SIGINT, "2"},
      {"a second signal while the work hangs",
       Work::NeverEnds,
       false,
       {SIGHUP, SIGHUP},
       SIGHUP,
       "1"},
      {"no handler set", Work::None, false, {SIGTERM}, SIGTERM, ""},
      {"an ignored SIGHUP stays ignored",
       Work::EndsBySignal,
       true,
       {SIGHUP, SIGTERM},
       SIGTERM,
       "15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString note = dir.filePath("work.txt");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (c.hupIgnored) signal(SIGHUP, SIG_IGN);
      installTemporaryFileCleanup();
      OutputFile out(dir.filePath("partial.wav"));
      QString error;
      if (!out.open(&error) || !out.write("half", 4, &error)) _exit(3);
      const Work work = c.work;
      setEndingSignalHandler([&note, work](int sig) {
        if (work == Work::None) return;
        QFile f(note);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(sig));
        f.close();
        if (work == Work::EndsBySignal) endBySignal(sig);
        for (;;) pause();
      });
      if (c.work == Work::None) setEndingSignalHandler({});
      if (::write(ready[1], "r", 1) != 1) _exit(4);
      for (;;) pause();
    }
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    for (size_t i = 0; i < c.sent.size(); ++i) {
      // The next signal once the work has begun. An ignored one is dropped as it is sent:
      // the next follows at once.
      if (i > 0 && !c.hupIgnored)
        for (int wait = 0; wait < 500 && !QFile::exists(note); ++wait) usleep(10000);
      kill(pid, c.sent[i]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.endedBy);
    QFile f(note);
    EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), c.workDone);
    EXPECT_EQ(QDir(dir.path()).entryList({".quorvel-*"}, QDir::Hidden | QDir::Files), QStringList{})
        << "the temporary output file outlived the program";
  }
}

}  // namespace
}  // namespace quorvel
