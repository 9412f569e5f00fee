/*
 * Remembers measured loudness in an SQLite table, one row per path, valid only for the size and
 * modification time the file had when measured. stampOf() makes that key, find() looks it up and
 * remember() writes it. The constructor opens the database or, when an existing file proves
 * unusable, renames it and starts a new one. If that fails too, db_ stays null: find() then finds
 * nothing and remember() returns false, so the caller can go on without stored values.
 */
#include "loudness/loudness_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace quorvel::loudness {
namespace {

// The library helper makes the same table in the same file: the text must stay identical.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS loudness(path BLOB PRIMARY KEY, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, integrated REAL, true_peak REAL)";
// How long a statement waits for another connection's lock on the file before it gives up.
constexpr int kBusyTimeoutMs = 5000;

// `why` may be null. SQLite allocates the message, so it goes back through sqlite3_free(), which
// accepts null.
bool exec(sqlite3* db, const char* sql, QString* why) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  if (why) *why = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
  sqlite3_free(msg);
  return false;
}

// The columns of an existing loudness table, in order.
QStringList loudnessColumns(sqlite3* db) {
  QStringList names;
  sqlite3_stmt* st = nullptr;
  // Each row of table_info describes one column, with its name in field 1; a table that does not
  // exist gives no rows.
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(loudness)", -1, &st, nullptr) != SQLITE_OK)
    return names;
  while (sqlite3_step(st) == SQLITE_ROW)
    names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return names;
}

// "ok" from the integrity check, else what it found.
QString quickCheck(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  // The 1 ends the check at the first problem found. open() takes any answer but "ok" as a
  // failure.
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) != SQLITE_OK)
    return QString::fromUtf8(sqlite3_errmsg(db));
  QString result = QString::fromUtf8(sqlite3_errmsg(db));
  if (sqlite3_step(st) == SQLITE_ROW)
    result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return result;
}

// SQLite can store an infinity, so infinite and NaN measurements are turned into NULL here;
// columnReal() brings them back as an empty optional.
void bindReal(sqlite3_stmt* st, int i, const std::optional<double>& v) {
  if (v && std::isfinite(*v))
    sqlite3_bind_double(st, i, *v);
  else
    sqlite3_bind_null(st, i);
}

std::optional<double> columnReal(sqlite3_stmt* st, int i) {
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(st, i);
}

// Moves the file and its WAL companions aside; the name it was given, empty on failure.
QString setAside(const QString& dbPath) {
  const QString aside =
      dbPath + QStringLiteral(".damaged-") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  // The main file goes first: if it cannot be renamed, its companions stay with it.
  if (!QFile::rename(dbPath, aside)) return {};
  // SQLite finds these by the database's name, so they are renamed to match it; one left behind
  // would sit beside the new database as if it belonged there.
  for (const char* tail : {"-wal", "-shm"})
    if (QFile::exists(dbPath + QLatin1String(tail)))
      QFile::rename(dbPath + QLatin1String(tail), aside + QLatin1String(tail));
  return aside;
}

}  // namespace

// Empty for a missing file or anything but a regular file; a symbolic link is followed to its
// target. The time joins seconds and nanoseconds: 5 s and 7 ns give 5000000007.
std::optional<FileStamp> stampOf(const QString& path) {
  const QFileInfo info(path);
  const QByteArray bytes = QFile::encodeName(info.absoluteFilePath());
  struct stat st {};
  if (::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{bytes, qint64(st.st_size),
                   qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

LoudnessStore::LoudnessStore(const QString& dbPath) {
  QString why;
  if (open(dbPath, &why)) return;
  // open() can fail with the handle still held, so it is closed before the file is renamed.
  close();
  // No file means SQLite could not even create one, so there is nothing to set aside.
  if (!QFile::exists(dbPath)) {
    std::fprintf(stderr, "quorvel: %s cannot be made (%s); loudness is not remembered\n",
                 qPrintable(dbPath), qPrintable(why));
    return;
  }
  const QString aside = setAside(dbPath);
  if (aside.isEmpty()) {
    std::fprintf(stderr,
                 "quorvel: %s is not a usable library (%s) and cannot be set aside; loudness "
                 "is not remembered\n",
                 qPrintable(dbPath), qPrintable(why));
    return;
  }
  std::fprintf(stderr, "quorvel: %s is not a usable library (%s); kept as %s, a new one is made\n",
               qPrintable(dbPath), qPrintable(why), qPrintable(aside));
  // The name is free again, so this attempt creates a new file; there is no third one.
  if (!open(dbPath, &why)) {
    close();
    std::fprintf(stderr, "quorvel: %s cannot be made (%s); loudness is not remembered\n",
                 qPrintable(dbPath), qPrintable(why));
  }
}

LoudnessStore::~LoudnessStore() {
  close();
}

void LoudnessStore::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool LoudnessStore::open(const QString& dbPath, QString* why) {
  const QByteArray name = QFile::encodeName(dbPath);
  if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    *why = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  // Set before the first statement, so that one waits for a lock as well.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (!exec(db_, "PRAGMA journal_mode=WAL", why)) return false;
  if (const QString check = quickCheck(db_); check != QLatin1String("ok")) {
    *why = check;
    return false;
  }
  if (!exec(db_, kCreateTable, why)) return false;
  // IF NOT EXISTS accepts a table of that name whatever its columns, so their names and order are
  // compared here.
  const QStringList want{"path", "size", "mtime", "integrated", "true_peak"};
  if (const QStringList have = loudnessColumns(db_); have != want) {
    *why = QStringLiteral("its loudness table has the columns %1").arg(have.join(u", "));
    return false;
  }
  return true;
}

// A changed size or time matches no row and gives nullopt. A matching row with NULLs gives a
// Measured with empty values instead, which tells a song measured without a finite result from one
// not measured yet.
std::optional<Measured> LoudnessStore::find(const FileStamp& file) {
  std::lock_guard lk(m_);
  if (!db_) return std::nullopt;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT integrated, true_peak FROM loudness WHERE path = ? AND size = ? "
                         "AND mtime = ?",
                         -1, &st, nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_blob(st, 1, file.path.constData(), int(file.path.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, file.size);
  sqlite3_bind_int64(st, 3, file.mtimeNs);
  std::optional<Measured> found;
  if (sqlite3_step(st) == SQLITE_ROW) found = Measured{columnReal(st, 0), columnReal(st, 1)};
  sqlite3_finalize(st);
  return found;
}

// The path is the primary key, so a new measurement replaces the one for the file's earlier state
// and old rows do not pile up.
bool LoudnessStore::remember(const FileStamp& file, const Measured& m) {
  std::lock_guard lk(m_);
  if (!db_) return false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "INSERT OR REPLACE INTO loudness(path, size, mtime, integrated, "
                         "true_peak) VALUES(?, ?, ?, ?, ?)",
                         -1, &st, nullptr) != SQLITE_OK)
    return false;
  sqlite3_bind_blob(st, 1, file.path.constData(), int(file.path.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, file.size);
  sqlite3_bind_int64(st, 3, file.mtimeNs);
  bindReal(st, 4, m.integratedLufs);
  bindReal(st, 5, m.truePeakDb);
  // An INSERT like this returns no rows, so SQLITE_DONE is its one sign of success; a lock that
  // outlasts the timeout gives false.
  const bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

}  // namespace quorvel::loudness
