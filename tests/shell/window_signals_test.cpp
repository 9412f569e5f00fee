// The window ended by SIGTERM, SIGINT or SIGHUP, as a desktop session or a terminal ends it:
// the program itself empties TMPK and TKKK with their sub-folders, keeps an unsaved take in
// TAKES, and then ends by the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "appdata/take_rescue.h"
#include "song_files.h"

namespace quorvel {
namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(bytes);
}

bool emptyFolder(const QString& path) {
  return QFileInfo(path).isDir() &&
         QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

TEST(WindowSignals, EndedByASignalTheWindowKeepsTheTakeAndEmptiesItsWorkFolders) {
  const struct {
    int sig;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString song = app.filePath("backing.wav");
    testing::writeWav(song, 1.0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUORVEL_AUDIO_OUTPUT", "null");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel"), {"--app-dir", app.path(), song});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The song named on the command line is loaded once the window runs; the recent list
    // written after it says so.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(app.filePath("recent-songs.txt")) && t.elapsed() < 60000 &&
           p.state() == QProcess::Running)
      p.waitForFinished(20);
    ASSERT_TRUE(QFile::exists(app.filePath("recent-songs.txt")))
        << p.readAllStandardError().toStdString();

    // What the window holds by then: a take over the song, not saved, and a package's
    // members with sub-folders.
    const QString tkkk = app.filePath("TKKK"), tmpk = app.filePath("TMPK");
    put(tkkk + "/BackingTrack.WAV", "backing");
    put(tkkk + "/vocaltrack.wav", "voice");
    ASSERT_TRUE(markUnsaved(tkkk, song));
    for (const char* f : {"/ZZZZ.MP3", "/MP3G/song.cdg", "/sub/deeper/x.txt"})
      put(tmpk + f, "member");
    put(app.filePath("outside/kept.txt"), "kept");
    ASSERT_TRUE(QFile::link(app.filePath("outside"), tmpk + "/sub/link"));

    ASSERT_EQ(::kill(pid_t(p.processId()), c.sig), 0);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "it ends by the signal";
    EXPECT_EQ(p.exitCode(), c.sig);

    EXPECT_TRUE(emptyFolder(tmpk));
    EXPECT_TRUE(emptyFolder(tkkk));
    EXPECT_EQ(readAll(app.filePath("outside/kept.txt")), "kept") << "no link followed";
    const QStringList kept =
        QDir(app.filePath("TAKES")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(kept.size(), 1) << err.toStdString();
    EXPECT_TRUE(kept[0].startsWith("backing ")) << kept[0].toStdString();
    const QString folder = app.filePath("TAKES/" + kept[0]);
    EXPECT_EQ(readAll(folder + "/BackingTrack.WAV"), "backing");
    EXPECT_EQ(readAll(folder + "/vocaltrack.wav"), "voice");
    EXPECT_TRUE(err.contains(folder)) << "stderr names where the take went: " << err.toStdString();
  }
}

}  // namespace
}  // namespace quorvel
