/*
 * Moves files guarded by a mark on disk into a fresh folder and drops the mark only when nothing
 * failed to move. markUnsaved writes the mark with the song's name; rescueUnsaved checks for it,
 * gathers the files, names and creates the folder, then moves them one by one. The mark is the
 * only state shared between calls, so without it nothing is touched. rescueMessage turns the
 * outcome into text for the user.
 */
#include "appdata/take_rescue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appdata/file_names.h"
#include "common/input_file.h"
#include "common/output_file.h"

namespace quorvel {

namespace {

const QString kMixName = QStringLiteral("LiveTrack.wav");
constexpr qint64 kMaxMarkBytes = 4096;
constexpr int kMaxNameChars = 80;

// lstat does not follow links, so a symbolic link is neither rescued nor accepted as the mark.
bool isRegularFile(const QString& path) {
  struct stat st {};
  return ::lstat(localFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The song's name as one folder name: no separators, nothing hidden, not too long.
QString folderName(const QString& song) {
  // Drops the directory and the last suffix only: "songs/What?.v2.mid" becomes "What?.v2", then
  // "What_.v2" after the loop.
  QString name = QFileInfo(song).completeBaseName();
  for (QChar& ch : name)
    if (ch.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(ch))
      ch = u'_';
  name = name.left(kMaxNameChars).trimmed();
  while (name.startsWith(u'.')) name.remove(0, 1);
  return name.isEmpty() ? QStringLiteral("Registrazione") : name;
}

// An unreadable or oversized mark gives an empty name, which folderName replaces with its default,
// so the rescue still goes ahead.
QString markedSong(const QString& tkkk) {
  const std::optional<QByteArray> bytes =
      readRegularFile(QDir(tkkk).filePath(kUnsavedMark), kMaxMarkBytes, nullptr);
  return bytes ? QString::fromUtf8(bytes->trimmed()) : QString();
}

// A folder of its own for this rescue, "<name> <time>" or, when that is taken, with a count.
QString newTakeFolder(const QString& appFolder, const QString& name, const QDateTime& now,
                      QString* error) {
  const QString takes = QDir(appFolder).filePath(kTakesFolder);
  if (!QDir().mkpath(takes)) {
    *error = QStringLiteral("la cartella %1 non può essere creata").arg(takes);
    return {};
  }
  const QString base = name + u' ' + now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
  for (int n = 1; n < 1000; ++n) {
    const QString path =
        QDir(takes).filePath(n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n));
    // mkdir both tests and claims the name, so an existing folder is never reused. A second rescue
    // of the same song within one second gets " (2)"; the count stops at 999.
    if (::mkdir(localFileName(path).constData(), 0777) == 0) return path;
    if (errno != EEXIST) {
      *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
      return {};
    }
  }
  *error = QStringLiteral("troppe cartelle %1 in %2").arg(base, takes);
  return {};
}

// A rename where it can; across file systems (a stand-in TKKK elsewhere) a whole copy first.
bool moveFile(const QString& from, const QString& to, QString* error) {
  const QByteArray src = localFileName(from);
  if (::rename(src.constData(), localFileName(to).constData()) == 0) return true;
  // Only a move across file systems falls through to the copy; other rename errors are final.
  if (errno != EXDEV) {
    *error = QStringLiteral("%1: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("%1: %2").arg(from, in.errorString());
    return false;
  }
  OutputFile out(to, LinkAtTarget::Refuse);
  if (!out.open(error)) return false;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (!out.write(chunk.constData(), chunk.size(), error)) return false;
  // read() returns an empty chunk at the end of the file and on failure alike, so the error state
  // tells a complete copy from a cut one.
  if (in.error() != QFileDevice::NoError) {
    *error = QStringLiteral("%1: %2").arg(from, in.errorString());
    return false;
  }
  // The source is unlinked only after the commit succeeds, so until then the original remains.
  if (!out.commit(error)) return false;
  ::unlink(src.constData());
  return true;
}

}  // namespace

bool markUnsaved(const QString& tkkk, const QString& song, QString* error) {
  return writeFileAtomically(QDir(tkkk).filePath(kUnsavedMark), song.toUtf8() + '\n', error,
                             LinkAtTarget::Refuse);
}

void markSaved(const QString& tkkk) {
  const QString mark = QDir(tkkk).filePath(kUnsavedMark);
  if (isRegularFile(mark)) QFile::remove(mark);
}

bool isUnsaved(const QString& tkkk) {
  return isRegularFile(QDir(tkkk).filePath(kUnsavedMark));
}

Rescue rescueUnsaved(const QString& appFolder, const QString& tkkk, const QDateTime& now) {
  Rescue r;
  if (!isUnsaved(tkkk)) return r;
  QStringList sources;
  const QStringList names = QDir(tkkk).entryList(
      QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  // The mark is left out of the list because it must stay in place until the moves have succeeded.
  for (const QString& n : names)
    if (n != kUnsavedMark && isRegularFile(QDir(tkkk).filePath(n)))
      sources << QDir(tkkk).filePath(n);
  const QString mix = findNoCase(appFolder, kMixName);
  if (isRegularFile(mix)) sources << mix;
  // A mark with no files behind it is cleared here, before an empty folder is created for it.
  if (sources.isEmpty()) {
    markSaved(tkkk);
    return r;
  }
  const QString folder = newTakeFolder(appFolder, folderName(markedSong(tkkk)), now, &r.error);
  if (folder.isEmpty()) return r;
  r.folder = folder;
  for (const QString& from : sources) {
    const QString name = QFileInfo(from).fileName();
    QString why;
    // One failure does not stop the remaining files; only the first reason is kept.
    if (moveFile(from, QDir(folder).filePath(name), &why)) {
      r.files << name;
    } else if (r.error.isEmpty()) {
      r.error = why;
    }
  }
  // After a partial failure the mark survives, so a later call tries the remaining files again, in
  // another new folder.
  if (r.error.isEmpty()) markSaved(tkkk);
  return r;
}

QString rescueMessage(const Rescue& r) {
  if (!r.error.isEmpty())
    return QStringLiteral(
               "La registrazione non salvata non può essere spostata in %1: %2\r\n\r\n"
               "I suoi file restano in TKKK e nella cartella del programma.")
        .arg(QDir::toNativeSeparators(r.folder.isEmpty() ? kTakesFolder : r.folder), r.error);
  if (r.folder.isEmpty()) return {};
  return QStringLiteral("La registrazione non salvata (%1) è stata spostata in %2")
      .arg(r.files.join(QStringLiteral(", ")), QDir::toNativeSeparators(r.folder));
}

}  // namespace quorvel
