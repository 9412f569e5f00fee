#include "shell/recent_songs.h"

#include <QDir>
#include <QFileInfo>

#include "common/input_file.h"
#include "common/output_file.h"

namespace quorvel {

namespace {

// Ten paths of any length the system allows fit many times over.
constexpr qint64 kMaxListBytes = qint64(1) << 20;

// A name that cannot be one line of the file (and would turn into two songs when read).
bool fitsOnOneLine(const QString& path) {
  return !path.contains(u'\n') && !path.contains(u'\r');
}

}  // namespace

RecentSongs::RecentSongs(QString file) : file_(std::move(file)) {}

// Works on the text of the path: "/a/./b/../c.mid" becomes "/a/c.mid". A relative path is taken
// from the current folder, and an empty one stays empty.
QString RecentSongs::key(const QString& path) {
  if (path.isEmpty()) return path;
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path
                                                    : QDir::current().absoluteFilePath(path));
}

QString RecentSongs::load() {
  songs_.clear();
  unreadable_.clear();
  if (isMissingFile(file_)) return {};
  QString why;
  const std::optional<QByteArray> bytes = readRegularFile(file_, kMaxListBytes, &why);
  if (!bytes) {
    unreadable_ = why;
    return QStringLiteral("the recent songs list %1; it is left as it is").arg(why);
  }
  for (QByteArray line : bytes->split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // This also drops the empty piece that split() yields after the final newline.
    if (!line.startsWith('/') || line.contains('\0')) continue;
    const QString path = key(fileNameFromLocal(line));
    if (songs_.contains(path)) continue;
    songs_ << path;
    if (songs_.size() == kMaxSongs) break;
  }
  return {};
}

QString RecentSongs::add(const QString& path) {
  const QString k = key(path);
  // A song already on top changes nothing, so the file is not written.
  if (k.isEmpty() || (!songs_.isEmpty() && songs_.first() == k)) return {};
  songs_.removeAll(k);
  songs_.prepend(k);
  while (songs_.size() > kMaxSongs) songs_.removeLast();
  return save();
}

QString RecentSongs::remove(const QString& path) {
  if (songs_.removeAll(key(path)) == 0) return {};
  return save();
}

QString RecentSongs::save() {
  if (!unreadable_.isEmpty())
    return QStringLiteral("the recent songs list is not saved: %1").arg(unreadable_);
  if (linked_) return {};
  QByteArray bytes;
  for (const QString& song : songs_)
    if (fitsOnOneLine(song)) bytes += localFileName(song) + '\n';
  QString error;
  // Written at every load, unasked: a link there may lead anywhere, so it is never followed.
  if (writeFileAtomically(file_, bytes, &error, LinkAtTarget::Refuse)) return {};
  if (QFileInfo(file_).isSymLink()) {
    linked_ = true;
    return QStringLiteral(
               "the recent songs list %1 is a symbolic link: it is left alone, and "
               "the list is kept for this run only")
        .arg(file_);
  }
  return error;
}

}  // namespace quorvel
