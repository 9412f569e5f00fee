#include "appdata/app_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "appdata/file_names.h"
#include "common/input_file.h"

namespace quorvel {

QString AppFolder::file(const QString& name) const {
  return findNoCase(path, name);
}

QString AppFolder::folder(const QString& name) const {
  if (const auto it = standIns.constFind(name.toUpper()); it != standIns.constEnd()) return *it;
  return findNoCase(path, name);
}

namespace {

const char* const kWorkFolders[] = {"PLAY", "TKKK", "TMPK", "SONGCUSTOM"};

bool isEmptiedFolder(const QString& name) {
  return name == QLatin1String("TKKK") || name == QLatin1String("TMPK");
}

enum class Entry { Missing, Folder, Link, Other };

// What the entry itself is: a link is not followed.
Entry entryAt(const QString& path) {
  struct stat st {};
  if (::lstat(localFileName(path).constData(), &st) != 0)
    return errno == ENOENT ? Entry::Missing : Entry::Other;
  if (S_ISLNK(st.st_mode)) return Entry::Link;
  return S_ISDIR(st.st_mode) ? Entry::Folder : Entry::Other;
}

QString errnoText(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

void cannotCreate(const QString& path) {
  const int err = errno;
  std::fprintf(stderr, "quorvel: cannot create folder %s: %s\n", qPrintable(path),
               qPrintable(errnoText(err)));
}

// A real folder to use in place of `name`. mkdir does not follow a link at the name
// it makes, and what is there afterwards is looked at again, so whatever is found is a
// folder and no link into somewhere else.
QString standInFor(const QString& app, const QString& name) {
  const QString fixed = RPP(app) + name + QStringLiteral(".quorvel");
  if (entryAt(fixed) == Entry::Missing) ::mkdir(localFileName(fixed).constData(), 0777);
  if (entryAt(fixed) == Entry::Folder) return fixed;
  for (const QString& base : {app, QDir::tempPath()}) {
    QByteArray pattern = localFileName(RPP(base) + name + QStringLiteral(".quorvel-XXXXXX"));
    if (::mkdtemp(pattern.data())) return fileNameFromLocal(pattern);
  }
  return {};
}

}  // namespace

QStringList makeWorkFolders(AppFolder& folder) {
  QStringList notes;
  for (const char* n : kWorkFolders) {
    const QString name = QString::fromLatin1(n);
    folder.standIns.remove(name);
    const QString path = folder.folder(name);
    if (!isEmptiedFolder(name)) {
      // Never emptied: a link to a folder (SONGCUSTOM shared with another install) is fine.
      if (!QFileInfo(path).isDir() && ::mkdir(localFileName(path).constData(), 0777) != 0)
        cannotCreate(path);
      continue;
    }
    Entry at = entryAt(path);
    if (at == Entry::Missing) {
      if (::mkdir(localFileName(path).constData(), 0777) != 0) cannotCreate(path);
      at = entryAt(path);
    }
    if (at == Entry::Folder) continue;
    const QString instead = standInFor(folder.path, name);
    const QString what = at == Entry::Link
                             ? QStringLiteral(
                                   "%1 is a symbolic link. Quorvel does not follow it "
                                   "or delete anything where it points")
                             : QStringLiteral("%1 is not a folder. Quorvel leaves it alone");
    if (instead.isEmpty()) {
      notes << what.arg(path) +
                   QStringLiteral(", and found no other folder for its temporary files.");
      continue;
    }
    folder.standIns.insert(name, instead);
    notes << what.arg(path) +
                 QStringLiteral(", and keeps its temporary files in %1 instead.").arg(instead);
  }
  return notes;
}

namespace {

// Empties the folder open at `fd` (named `shown` in messages), closing `fd`.
void emptyAt(int fd, const QString& shown, bool subFolders, QStringList& faults) {
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const std::string& name : names) {
    const QString entry = RPP(shown) + fileNameFromLocal(QByteArrayView(name.data(), name.size()));
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone already
    if (S_ISDIR(st.st_mode)) {
      if (!subFolders) continue;  // folders stay
      // Opened without following, so a folder swapped for a link meanwhile is not entered.
      const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) emptyAt(sub, entry, true, faults);
    }
    if (::unlinkat(fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
      const int err = errno;
      faults << QStringLiteral("cannot delete %1: %2").arg(entry, errnoText(err));
    }
  }
  ::closedir(d);
}

}  // namespace

QStringList emptyFolderNoFollow(const QString& dir, bool subFolders) {
  QStringList faults;
  // O_NOFOLLOW: a link in place of the folder fails here, so it is never emptied. All
  // that follows works from this descriptor, so swapping the folder for a link while it
  // is emptied changes nothing either.
  const int fd =
      ::open(localFileName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return faults;
  emptyAt(fd, dir, subFolders, faults);
  return faults;
}

QString AppFolder::file(const QString& folderName, const QString& name) const {
  return findNoCase(folder(folderName), name);
}

QString fallbackAppFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/quorvel"));
}

namespace {

// isWritable() trusts permission bits; a read-only mount or an ACL says otherwise,
// so try to create a file.
bool canWriteIn(const QString& dir) {
  if (!QDir().mkpath(dir)) return false;
  QTemporaryFile probe(dir + QStringLiteral("/.quorvel-probe-XXXXXX"));
  return probe.open();
}

QString argAppDir(const QStringList& args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--app-dir") && i + 1 < args.size()) return args[i + 1];
    if (a.startsWith(QLatin1String("--app-dir="))) return a.mid(10);
  }
  return {};
}

}  // namespace

bool isInstalledLayout(const QString& exeDir) {
  return QFileInfo(QDir(exeDir).filePath(QStringLiteral("../share/quorvel"))).isDir();
}

AppFolder resolveAppFolder(const QStringList& args, const QString& envDir, const QString& exeDir) {
  AppFolder f;
  f.installDir = QDir::cleanPath(QFileInfo(exeDir).absoluteFilePath());
  QString chosen = argAppDir(args);
  if (chosen.isEmpty()) chosen = envDir;
  if (chosen.isEmpty() && isInstalledLayout(exeDir)) {
    // An installed program keeps its working files with the user, even where root could
    // write beside the executable.
    f.path = fallbackAppFolder();
    QDir().mkpath(f.path);
    return f;
  }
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
  f.unwritable = chosen;
  return f;
}

AppFolder resolveAppFolder(const QStringList& args) {
  return resolveAppFolder(args, qEnvironmentVariable("QUORVEL_APP_DIR"),
                          QCoreApplication::applicationDirPath());
}

}  // namespace quorvel
