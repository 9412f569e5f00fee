#pragma once
// The song library in library.db: the singer's folders, the songs found in them, full-text
// search over them, and the queue. Windowless, so the Playlist window and quorvel-cli use
// the same calls; one object per thread (each opens its own connection).
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "library/song_record.h"
#include "library/sqlite_db.h"

namespace quorvel::library {

inline constexpr int kSchemaVersion = 1;
inline constexpr int kBusyTimeoutMs = 10000;

struct SearchHit {
  SongRecord song;
  QString lyricLine;  // the lyric line that matched, when the match was in the lyrics
  double rank = 0;    // smaller is better
};

struct QueueEntry {
  QString path;
  QString problem;  // why it failed to load, once it has
};

class SongLibrary {
 public:
  SongLibrary() = default;
  SongLibrary(const SongLibrary&) = delete;
  SongLibrary& operator=(const SongLibrary&) = delete;

  // Opens or makes the library at `dbPath`. A file that is no SQLite database, a damaged
  // one or another program's is renamed aside and a new library made in its place; notice()
  // then says so. False (error() says why) only when no library can be had at all.
  // `checkPages` reads every page first (PRAGMA quick_check), as a scan is about to write.
  bool open(const QString& dbPath, bool checkPages = false);
  const QString& notice() const { return notice_; }
  const QString& error() const { return error_; }
  const QString& path() const { return path_; }
  Connection& connection() { return db_; }

  // The folders the singer added, in the order they were added, as absolute paths.
  QStringList folders();
  bool addFolder(const QString& folder);
  // Forgets the folder and the songs under it that no other listed folder holds.
  bool removeFolder(const QString& folder);

  // Every song, ordered by artist, title and path.
  std::vector<SongRecord> songs();
  std::optional<SongRecord> song(const QString& path);
  qint64 songCount();

  // Search as you type: every word must match a word of the title, artist, file name or
  // lyrics, the last one as a prefix; letter case and accents aside. Title and artist
  // matches rank first.
  std::vector<SearchHit> search(const QString& text, int limit = 50);

  std::vector<QueueEntry> queue();
  // Replaces the queue; `next` is the index of the song that plays next (-1: none).
  bool setQueue(const std::vector<QueueEntry>& entries, int next);
  int queueNext();

 private:
  bool openFile();
  bool prepareSchema(bool* foreign, bool checkPages);
  bool failed();  // keeps the code and words of the failure before a rollback clears them
  bool setAside(const QString& why);

  Connection db_;
  QString path_, notice_, error_;
  int failCode_ = SQLITE_OK;
};

// `folder` as an absolute path without "." and ".." parts or a trailing '/'.
QString absoluteFolder(const QString& folder);

// The FTS5 query that search() runs for what was typed: each word quoted, the last one a
// prefix; empty when nothing searchable was typed.
QString matchQuery(const QString& typed);

}  // namespace quorvel::library
