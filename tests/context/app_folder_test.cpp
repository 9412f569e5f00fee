/*
 * Checks how the application folder is chosen and how files are then found in it, on real
 * temporary folders. resolveAppFolder weighs the arguments, an environment value and the program's
 * own folder, and returns the chosen path together with the name of a folder it had to give up.
 * Tests that reach the per-user fallback hold an XdgHome, which keeps them out of the real home
 * folder. The lookup tests fill an AppFolder by hand, so they do not depend on that choice.
 */
#include "appdata/app_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "appdata/sound_font_path.h"

using namespace quorvel;

namespace {

// Points $XDG_DATA_HOME at a temporary folder for the length of a test.
class XdgHome {
 public:
  // Presence is kept apart from the value because qgetenv gives an empty array both for an unset
  // variable and for an empty one. Both are read before the body overwrites the variable.
  XdgHome() : old_(qgetenv("XDG_DATA_HOME")), had_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
  }
  ~XdgHome() {
    if (had_)
      qputenv("XDG_DATA_HOME", old_);
    else
      qunsetenv("XDG_DATA_HOME");
  }
  QString fallback() const { return dir_.filePath("quorvel"); }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_;
};

}  // namespace

TEST(AppFolderTest, ArgumentBeatsEnvironmentBeatsExecutableFolder) {
  QTemporaryDir exe, env, arg;
  const QString a = arg.path(), e = env.path(), x = exe.path();
  struct Case {
    // Each row gives the arguments, the environment value and the folder that should win. Both
    // spellings of the option, with a space and with an equals sign, must work.
    QStringList args;
    QString env;
    QString expected;
  } cases[] = {
      {{}, {}, x},           {{}, e, e}, {{"--app-dir", a}, e, a}, {{"--app-dir=" + a}, {}, a},
      {{"--app-dir"}, e, e},  // no value: ignored here, the option parser reports it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.args.join(' ') + " env=" + c.env));
    const AppFolder f = resolveAppFolder(c.args, c.env, x);
    EXPECT_EQ(f.path, c.expected);
    EXPECT_EQ(f.installDir, x);
  }
}

TEST(AppFolderTest, MissingFolderIsCreatedUnwritableOneFallsBack) {
  XdgHome xdg;
  QTemporaryDir base;
  // Two levels are missing here, so the parent has to be created as well.
  const QString fresh = base.filePath("new/app");
  const AppFolder made = resolveAppFolder({"--app-dir", fresh}, {}, base.path());
  EXPECT_EQ(made.path, fresh);
  EXPECT_EQ(made.unwritable, QString());
  EXPECT_TRUE(QDir(fresh).exists());

  // A plain file where the folder should be: nothing can be written there, even as root.
  QFile blocker(base.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const AppFolder f = resolveAppFolder({"--app-dir", base.filePath("file/app")}, {}, base.path());
  EXPECT_EQ(f.path, xdg.fallback());
  EXPECT_EQ(f.unwritable, base.filePath("file/app"));  // for the window to name
  EXPECT_TRUE(QDir(xdg.fallback()).exists());
}

TEST(AppFolderTest, AnInstalledProgramKeepsItsFilesWithTheUser) {
  // PREFIX/bin beside PREFIX/share/quorvel, even when the bin folder could be written.
  XdgHome xdg;
  QTemporaryDir prefix;
  ASSERT_TRUE(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/quorvel"));
  const QString bin = prefix.filePath("bin");
  const AppFolder f = resolveAppFolder({}, {}, bin);
  EXPECT_EQ(f.path, xdg.fallback());
  EXPECT_EQ(f.installDir, bin);
  // Choosing the user's folder is the normal case for an installed program, so nothing is reported
  // as unwritable.
  EXPECT_EQ(f.unwritable, QString());
  // Asked for by name, a folder is still used.
  EXPECT_EQ(resolveAppFolder({}, prefix.path(), bin).path, prefix.path());
}

TEST(AppFolderTest, SoundFontOfTheFolderThenBesideTheProgramThenTheSystems) {
  // Files are added from the weakest place to the strongest and none is removed, so each check
  // shows the new file winning over those before it.
  QTemporaryDir app, install, system;
  auto touch = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
  };
  AppFolder folder;
  folder.path = app.path();
  folder.installDir = install.path();
  // None anywhere: the name in the application folder, for the message to give.
  EXPECT_EQ(defaultSoundFontPath(folder, system.path()), app.filePath("chorium.SF2"));
  // aaa.sf2 comes first in the alphabet but must lose to the known name.
  ASSERT_TRUE(touch(system.filePath("aaa.sf2")) && touch(system.filePath("TimGM6mb.sf2")));
  EXPECT_EQ(defaultSoundFontPath(folder, system.path()), system.filePath("TimGM6mb.sf2"));
  ASSERT_TRUE(touch(system.filePath("default-GM.sf2")));
  EXPECT_EQ(defaultSoundFontPath(folder, system.path()), system.filePath("default-GM.sf2"));
  ASSERT_TRUE(touch(install.filePath("Chorium.sf2")));
  EXPECT_EQ(defaultSoundFontPath(folder, system.path()), install.filePath("Chorium.sf2"));
  ASSERT_TRUE(touch(app.filePath("CHORIUM.SF2")));
  EXPECT_EQ(defaultSoundFontPath(folder, system.path()), app.filePath("CHORIUM.SF2"));
}

TEST(AppFolderTest, NamesInsideAreMatchedWithoutRegardToCase) {
  QTemporaryDir d;
  ASSERT_TRUE(QDir(d.path()).mkdir("SONGCUSTOM"));
  // The names on disk differ in case from the names asked for, and the lookup must return the
  // spelling on disk.
  QFile f(d.filePath("SONGCUSTOM/Song.KAR.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  AppFolder app;
  app.path = d.path();
  EXPECT_EQ(app.folder("SongCustom"), d.filePath("SONGCUSTOM"));
  EXPECT_EQ(app.file("SongCustom", "song.kar.txt"), d.filePath("SONGCUSTOM/Song.KAR.txt"));
  // No such file exists, so the name comes back as asked, inside the folder, ready for a first
  // save.
  EXPECT_EQ(app.file("config.krn"), d.filePath("config.krn"));
}
