// Commands ended by SIGINT, SIGTERM or SIGHUP in the middle of their work: nothing they
// made is left, in the temporary folder or beside the output, an output that was there
// before is kept, and the signal still ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <memory>

#include "platform/zip/zip_archive.h"

namespace quorvel::cli::testing {
namespace {

const QString kExe = QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-cli");
// Zeros, so the archives stay small while a command spends a while writing them out.
constexpr qint64 kBigBytes = qint64(384) << 20;

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Everything under `dir`, hidden entries and folders too, as paths below it.
std::string everything(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  out.sort();
  return out.join(QStringLiteral(", ")).toStdString();
}

// True when a file other than `known` has appeared under one of `dirs`: the work is on.
bool workStarted(const QStringList& dirs, const QStringList& known) {
  for (const QString& d : dirs) {
    QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (!known.contains(it.next())) return true;
  }
  return false;
}

class CliSignals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures_ = std::make_unique<QTemporaryDir>();
    const QString dir = fixtures_->path();
    // A folder to pack: one long sparse WAV, deflated as it is written.
    ASSERT_TRUE(QDir(dir).mkdir("song"));
    const QString wav = dir + "/song/Song.wav";
    put(wav, {});
    ASSERT_EQ(truncate(QFile::encodeName(wav).constData(), kBigBytes), 0);
    // One archive serves as a package and as an MP3+G song: the long member is unpacked first.
    zip::Archive a;
    QString error;
    ASSERT_TRUE(a.create(dir + "/Song.zip", &error)) << error.toStdString();
    ASSERT_TRUE(a.addFile(wav, "Song.wav", &error)) << error.toStdString();
    ASSERT_TRUE(a.addBytes("Song.cdg", QByteArray(24 * 300, '\0'), &error));
    ASSERT_TRUE(a.close(&error)) << error.toStdString();
    ASSERT_TRUE(QFile::copy(dir + "/Song.zip", dir + "/Song.KPX"));
  }
  static void TearDownTestSuite() { fixtures_.reset(); }
  static QString fixture(const QString& name) { return fixtures_->filePath(name); }
  static std::unique_ptr<QTemporaryDir> fixtures_;
};
std::unique_ptr<QTemporaryDir> CliSignals::fixtures_;

TEST_F(CliSignals, EachCommandEndedBySignalLeavesNoTemporaryAndKeepsTheTarget) {
  ASSERT_TRUE(QFileInfo::exists(fixture("Song.KPX")));
  struct Row {
    const char* what;
    QStringList args;  // "OUT/" stands for the output folder, "APP/" for an application folder
    QString target;    // in the output folder, there before; empty: none
  };
  const QString pkg = fixture("Song.KPX");
  const std::vector<Row> rows = {
      {"pack", {"pack", fixture("song"), "-o", "OUT/OUT.KPX"}, "OUT.KPX"},
      {"unpack", {"unpack", pkg, "-o", "OUT/"}, "kept.txt"},
      {"info of a package", {"info", pkg}, {}},
      {"lyrics of a package", {"lyrics", pkg}, {}},
      {"render of a package", {"render", pkg, "-o", "OUT/OUT.wav"}, "OUT.wav"},
      {"mixdown", {"mixdown", pkg, "-o", "OUT/OUT.wav", "--app-dir", "APP/"}, "OUT.wav"},
      {"print of an MP3+G song", {"print", fixture("Song.zip"), "-o", "OUT/OUT.pdf"}, "OUT.pdf"},
  };
  for (const Row& r : rows) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(r.what) + ", " + strsignal(sig));
      QTemporaryDir tmp, out, app, runtime;
      ASSERT_TRUE(tmp.isValid() && out.isValid() && app.isValid() && runtime.isValid());
      QStringList known;
      if (!r.target.isEmpty()) {
        put(out.filePath(r.target), "what was there before");
        known << out.filePath(r.target);
      }
      QStringList args = r.args;
      for (QString& a : args) a.replace("OUT/", out.path() + "/").replace("APP/", app.path() + "/");
      QProcess p;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("TMPDIR", tmp.path());
      // Else Qt makes one of its own in TMPDIR, for the life of the session.
      env.insert("XDG_RUNTIME_DIR", runtime.path());
      p.setProcessEnvironment(env);
      p.start(kExe, args);
      ASSERT_TRUE(p.waitForStarted());
      QElapsedTimer t;
      t.start();
      bool started = false;
      while (!(started = workStarted({tmp.path(), out.path()}, known)) &&
             p.state() == QProcess::Running && t.elapsed() < 60000)
        QThread::msleep(1);
      ASSERT_TRUE(started) << "the command never reached its work: "
                           << p.readAllStandardError().toStdString();
      kill(pid_t(p.processId()), sig);
      ASSERT_TRUE(p.waitForFinished(30000));
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit)
          << "the signal still ends it: " << p.readAllStandardError().toStdString();
      EXPECT_EQ(everything(tmp.path()), "");
      EXPECT_EQ(everything(out.path()), r.target.toStdString());
      const QString before = r.target.isEmpty() ? QString() : out.filePath(r.target);
      EXPECT_TRUE(before.isEmpty() || contents(before) == "what was there before");
    }
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
