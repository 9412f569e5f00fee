/*
 * Keeps the library in one SQLite file: opens it, checks that it is this program's and readable,
 * then reads and changes folders, songs and the queue. open() has to succeed before the methods
 * that read or change rows, which share its connection db_. A foreign or damaged file is renamed
 * and replaced by a new one, at most once per open; other failures leave it in place. File names
 * are stored as bytes and turned into QString on reading.
 */
#include "library/song_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>

#include "common/input_file.h"
#include "common/text_codec.h"
#include "library/schema.h"
#include "library/song_rows.h"

namespace quorvel::library {

namespace {

// The prefix tests cover SQLite's internal tables and the ones FTS5 makes for itself, such as
// songs_fts_data, which kOwnNames does not list.
bool isOwnName(const QString& name) {
  if (name.startsWith(QLatin1String("sqlite_")) || name.startsWith(QLatin1String("songs_fts")) ||
      name.startsWith(QLatin1String("lyrics_fts")))
    return true;
  for (const char* const* n = kOwnNames; *n; ++n)
    if (name == QLatin1String(*n)) return true;
  return false;
}

// lstat also reports a link whose target is missing; rename() would replace such a link without a
// word.
bool fileExists(const QByteArray& local) {
  struct stat st {};
  return ::lstat(local.constData(), &st) == 0;
}

}  // namespace

// Gives one spelling per folder, since paths are compared as bytes: "/music/", "/music/." and
// "/music" all become "/music". The work is on the text alone, so links are not resolved.
QString absoluteFolder(const QString& folder) {
  const QString abs = folder.startsWith(QLatin1Char('/'))
                          ? folder
                          : QDir::currentPath() + QLatin1Char('/') + folder;
  return QDir::cleanPath(abs);
}

// Returns false so that callers can write "return failed()". The mask reduces an extended code to
// its primary one, 267 (SQLITE_CORRUPT_VTAB) to 11 (SQLITE_CORRUPT), which open() compares. The
// first error text is kept.
bool SongLibrary::failed() {
  failCode_ = db_.lastCode() & 0xFF;
  if (error_.isEmpty()) error_ = db_.lastError();
  return false;
}

bool SongLibrary::open(const QString& dbPath, bool checkPages) {
  path_ = dbPath;
  notice_.clear();
  error_.clear();
  failCode_ = SQLITE_OK;
  bool foreign = false;
  if (openFile() && prepareSchema(&foreign, checkPages)) return true;
  // Only these two codes count as damage. A locked file, a full disk or a newer schema ends in the
  // plain failure below, with the file not renamed.
  const bool damaged = failCode_ == SQLITE_NOTADB || failCode_ == SQLITE_CORRUPT;
  if (!foreign && !damaged) {
    db_.close();
    return false;
  }
  const QString why = foreign ? QStringLiteral("belongs to another program")
                              : QStringLiteral("is damaged (%1)").arg(error_);
  // The text is already copied into `why`; left in place, it would hide an error of the second
  // try, as failed() keeps the first.
  error_.clear();
  if (!setAside(why)) return false;
  if (openFile() && prepareSchema(&foreign, false) && !foreign) return true;
  db_.close();
  return false;
}

bool SongLibrary::openFile() {
  if (db_.open(localFileName(path_)) != SQLITE_OK) return failed();
  sqlite3_busy_timeout(db_.handle(), kBusyTimeoutMs);
  return true;
}

// The steps run from harmless to changing: list the names, set the journal mode, check the pages
// if asked, then create tables. SQLite may put off reading the file until the first statement, so
// a file that is no database can fail here rather than in openFile().
bool SongLibrary::prepareSchema(bool* foreign, bool checkPages) {
  *foreign = false;
  Statement names = db_.prepare("SELECT name FROM sqlite_master WHERE type IN ('table','view')");
  if (!names.ok()) return failed();
  int rc;
  while ((rc = names.step()) == SQLITE_ROW) {
    if (!isOwnName(names.text(0))) *foreign = true;
  }
  if (rc != SQLITE_DONE) return failed();
  names = Statement();
  // Another program's file is set aside as it was: nothing is changed in it, not even
  // its journal mode.
  if (*foreign) return false;
  // WAL lets a second player read while one scans; NORMAL sync is safe with WAL (a power
  // cut can lose the last commits, never the file).
  if (db_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") != SQLITE_OK) return failed();
  if (checkPages) {
    Statement check = db_.prepare("PRAGMA quick_check(1)");
    if (!check.ok() || check.step() != SQLITE_ROW) return failed();
    if (check.text(0) != QLatin1String("ok")) {
      // The check itself ran without error and reported the damage as a row, so the code is set by
      // hand to make open() set the file aside.
      failCode_ = SQLITE_CORRUPT;
      error_ = check.text(0);
      return false;
    }
  }
  WriteTransaction t(db_);
  if (!t.began()) return failed();
  if (db_.exec(kSchemaSql) != SQLITE_OK) return failed();
  Statement version = db_.prepare("SELECT version FROM schema_version WHERE component='library'");
  if (version.step() == SQLITE_ROW) {
    // failCode_ is still SQLITE_OK and *foreign false here, so open() fails without setting the
    // newer file aside.
    if (version.integer(0) > kSchemaVersion) {
      error_ = QStringLiteral(
                   "%1 was written by a newer version of the program (library "
                   "schema %2); it is left as it is")
                   .arg(path_)
                   .arg(version.integer(0));
      return false;
    }
  } else {
    Statement set =
        db_.prepare("INSERT INTO schema_version(component, version) VALUES ('library', ?1)");
    if (!set.bind(1, qint64(kSchemaVersion)).run()) return failed();
  }
  // The SELECT may still stand on its row; it is dropped before the commit so that it does not
  // hold a read open.
  version = Statement();
  return t.commit() || failed();
}

// The connection is closed first, as it would otherwise stay on the renamed file. If the name with
// the time stamp is taken, "-2", "-3" and so on are tried.
bool SongLibrary::setAside(const QString& why) {
  db_.close();
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString aside = path_ + QStringLiteral(".set-aside-") + stamp;
  for (int n = 2; fileExists(localFileName(aside)); ++n)
    aside = path_ + QStringLiteral(".set-aside-%1-%2").arg(stamp).arg(n);
  if (::rename(localFileName(path_).constData(), localFileName(aside).constData()) != 0) {
    error_ = QStringLiteral("%1 %2 and cannot be set aside: %3")
                 .arg(path_, why, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  // The journal files belong to the old file; a new database must not replay them.
  for (const char* tail : {"-wal", "-shm"}) {
    // The tail follows the whole new name because SQLite looks for the journal at the database's
    // name plus "-wal".
    const QByteArray from = localFileName(path_ + QLatin1String(tail));
    if (fileExists(from)) ::rename(from.constData(), localFileName(aside + QLatin1String(tail)));
  }
  notice_ = QStringLiteral("%1 %2; it was set aside as %3 and a new library is made")
                .arg(path_, why, aside);
  return true;
}

QStringList SongLibrary::folders() {
  QStringList out;
  Statement st = db_.prepare("SELECT path FROM folders ORDER BY id");
  while (st.step() == SQLITE_ROW) out << fileNameFromLocal(st.blob(0));
  return out;
}

bool SongLibrary::addFolder(const QString& folder) {
  Statement st = db_.prepare("INSERT OR IGNORE INTO folders(path) VALUES (?1)");
  return st.bindBlob(1, localFileName(absoluteFolder(folder))).run();
}

// Songs that another listed folder still covers are kept: with "/music" and "/music/rock" listed,
// removing "/music" leaves the songs under "/music/rock". folders() is read after the delete, so
// `kept` no longer holds the removed one.
bool SongLibrary::removeFolder(const QString& given) {
  const QString folder = absoluteFolder(given);
  WriteTransaction t(db_);
  if (!t.began()) return false;
  Statement del = db_.prepare("DELETE FROM folders WHERE path = ?1");
  if (!del.bindBlob(1, localFileName(folder)).run()) return false;
  const QStringList kept = folders();
  std::vector<qint64> gone;
  {
    // The ids are collected before any row is deleted, so the query never runs over a table that
    // is changing.
    Statement st = songsUnder(db_, folder, "id, path");
    while (st.step() == SQLITE_ROW) {
      const QString path = fileNameFromLocal(st.blob(1));
      bool held = false;
      for (const QString& f : kept) held = held || isUnder(path, f);
      if (!held) gone.push_back(st.integer(0));
    }
  }
  Statement rm = db_.prepare("DELETE FROM songs WHERE id = ?1");
  for (const qint64 id : gone) {
    if (!rm.bind(1, id).run()) return false;
    rm.reset();
  }
  return t.commit();
}

std::vector<SongRecord> SongLibrary::songs() {
  std::vector<SongRecord> out;
  Statement st = selectSongs(db_, "ORDER BY s.artist, s.title, s.path");
  while (st.step() == SQLITE_ROW) out.push_back(songFromRow(st, 0));
  return out;
}

std::optional<SongRecord> SongLibrary::song(const QString& path) {
  Statement st = selectSongs(db_, "WHERE s.path = ?1");
  st.bindBlob(1, localFileName(path));
  if (st.step() != SQLITE_ROW) return std::nullopt;
  return songFromRow(st, 0);
}

qint64 SongLibrary::songCount() {
  Statement st = db_.prepare("SELECT count(*) FROM songs");
  return st.step() == SQLITE_ROW ? st.integer(0) : 0;
}

std::vector<QueueEntry> SongLibrary::queue() {
  std::vector<QueueEntry> out;
  Statement st = db_.prepare("SELECT path, problem FROM queue ORDER BY position");
  while (st.step() == SQLITE_ROW) out.push_back({fileNameFromLocal(st.blob(0)), st.text(1)});
  return out;
}

// Replaces the whole queue in one transaction, numbering positions from 0. With three entries a
// `next` of 2 is stored, while 3 or -1 becomes NULL, which queueNext() returns as -1.
bool SongLibrary::setQueue(const std::vector<QueueEntry>& entries, int next) {
  WriteTransaction t(db_);
  if (!t.began() || db_.exec("DELETE FROM queue") != SQLITE_OK) return false;
  // An entry without a problem may hold a null text, which would bind as NULL.
  Statement add =
      db_.prepare("INSERT INTO queue(position, path, problem) VALUES (?1, ?2, COALESCE(?3, ''))");
  for (size_t i = 0; i < entries.size(); ++i) {
    add.bind(1, qint64(i)).bindBlob(2, localFileName(entries[i].path)).bind(3, entries[i].problem);
    if (!add.run()) return false;
    add.reset();
  }
  Statement state = db_.prepare(
      "INSERT INTO queue_state(id, next_position) VALUES (1, ?1) "
      "ON CONFLICT(id) DO UPDATE SET next_position = excluded.next_position");
  if (next >= 0 && size_t(next) < entries.size())
    state.bind(1, qint64(next));
  else
    state.bindNull(1);
  return state.run() && t.commit();
}

int SongLibrary::queueNext() {
  Statement st = db_.prepare("SELECT next_position FROM queue_state WHERE id = 1");
  if (st.step() != SQLITE_ROW || st.isNull(0)) return -1;
  return int(st.integer(0));
}

}  // namespace quorvel::library
