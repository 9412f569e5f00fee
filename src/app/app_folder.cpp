/*
 * Picks the folder the program keeps its data in and finds entries there without regard to case.
 * The choice runs from the command line through the environment to the executable's folder, and
 * the winner is tested by really creating a file in it. If that fails, the user's data folder
 * takes its place. The lookups all go through findNoCase and start from the `path` settled here.
 */
#include "app/app_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

#include "app/file_names.h"

namespace quorvel {

QString AppFolder::file(const QString& name) const {
  return findNoCase(path, name);
}

QString AppFolder::folder(const QString& name) const {
  return findNoCase(path, name);
}

// Two lookups in a row, so "tmpk" on disk is found for "TMPK" before the file name is matched
// inside it.
QString AppFolder::file(const QString& folderName, const QString& name) const {
  return findNoCase(folder(folderName), name);
}

QString fallbackAppFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/quorvel"));
}

namespace {

// isWritable() trusts permission bits; a read-only mount or an ACL says otherwise,
// so try to create a file.
bool canWriteIn(const QString& dir) {
  // Creates the folder with its parents when absent, so testing a candidate can leave a new empty
  // folder behind. The probe file removes itself when it goes out of scope.
  if (!QDir().mkpath(dir)) return false;
  QTemporaryFile probe(dir + QStringLiteral("/.quorvel-probe-XXXXXX"));
  return probe.open();
}

QString argAppDir(const QStringList& args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--app-dir") && i + 1 < args.size()) return args[i + 1];
    // Ten is the length of "--app-dir=". An empty value returns an empty string, which the caller
    // treats as no choice and moves on to the environment.
    if (a.startsWith(QLatin1String("--app-dir="))) return a.mid(10);
  }
  return {};
}

}  // namespace

AppFolder resolveAppFolder(const QStringList& args, const QString& envDir, const QString& exeDir) {
  AppFolder f;
  f.installDir = QDir::cleanPath(QFileInfo(exeDir).absoluteFilePath());
  QString chosen = argAppDir(args);
  if (chosen.isEmpty()) chosen = envDir;
  if (chosen.isEmpty()) chosen = exeDir;
  chosen = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
  if (canWriteIn(chosen)) {
    f.path = chosen;
    return f;
  }
  const QString fallback = fallbackAppFolder();
  std::fprintf(stderr, "quorvel: application folder %s is not writable, using %s\n",
               qPrintable(chosen), qPrintable(fallback));
  QDir().mkpath(fallback);
  f.path = fallback;
  return f;
}

// Needs an existing QCoreApplication, since applicationDirPath() relies on it.
AppFolder resolveAppFolder(const QStringList& args) {
  return resolveAppFolder(args, qEnvironmentVariable("QUORVEL_APP_DIR"),
                          QCoreApplication::applicationDirPath());
}

}  // namespace quorvel
