#pragma once
// The songs loaded before, newest first, kept in a small file of the application folder so
// the "Recent songs" menu is there again at the next start.
#include <QString>
#include <QStringList>

namespace quorvel {

inline const QString kRecentSongsFile = QStringLiteral("recent-songs.txt");

class RecentSongs {
 public:
  static constexpr int kMaxSongs = 10;

  // The list kept in `file`; nothing is read until load().
  explicit RecentSongs(QString file);

  // Reads the file: one absolute path per line, newest first, the names' bytes as they are
  // (UTF-8 for every name that is UTF-8). A missing file is an empty list. A file that
  // cannot be read leaves the list empty and is not written over for as long as this
  // object lives, so nothing it holds is lost; the reason is returned. Lines that are no
  // absolute path, repeats and lines past the tenth are passed over.
  QString load();

  const QStringList& songs() const { return songs_; }

  // `path` was loaded: it goes first, once, and the list keeps ten. Writes the file and
  // returns why it could not, or empty; the list itself changes either way. The file is
  // replaced whole and never written through a link: a link there is left alone, said once,
  // and the list is kept in memory only from then on.
  QString add(const QString& path);
  // `path` is gone: it leaves the list, and the file is written as for add().
  QString remove(const QString& path);

  // The form a path is kept and compared in: absolute, without "." and "..".
  static QString key(const QString& path);

 private:
  QString save();

  QString file_;
  QStringList songs_;
  QString unreadable_;   // why the file could not be read; it is then left alone
  bool linked_ = false;  // the file is a link: left alone for as long as this object lives
};

}  // namespace quorvel
