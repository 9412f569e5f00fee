/*
 * Wraps the sqlite3 C calls so that destructors release the handles and failures come back as
 * codes or false. A statement that could not be prepared stays empty: binding does nothing and
 * step() answers SQLITE_MISUSE, so a caller may chain the binds and check once at run(). Columns
 * may be read only after step() has returned SQLITE_ROW.
 */
#include "library/sqlite_db.h"

namespace quorvel::library {

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  if (db && sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
}

Statement::~Statement() {
  if (st_) sqlite3_finalize(st_);
}

// Releases the statement held so far, then takes over the other's; emptying `o` keeps two
// destructors from finalizing one handle.
Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (st_) sqlite3_finalize(st_);
    st_ = o.st_;
    db_ = o.db_;
    o.st_ = nullptr;
  }
  return *this;
}

Statement& Statement::bind(int i, qint64 v) {
  if (st_) sqlite3_bind_int64(st_, i, v);
  return *this;
}

Statement& Statement::bind(int i, double v) {
  if (st_) sqlite3_bind_double(st_, i, v);
  return *this;
}

Statement& Statement::bind(int i, const QString& v) {
  if (!st_) return *this;
  if (v.isNull()) return bindNull(i);
  const QByteArray u = v.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, as `u` dies on return.
  sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindBlob(int i, const QByteArray& v) {
  if (st_) sqlite3_bind_blob(st_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindNull(int i) {
  if (st_) sqlite3_bind_null(st_, i);
  return *this;
}

int Statement::step() {
  return st_ ? sqlite3_step(st_) : SQLITE_MISUSE;
}

void Statement::reset() {
  if (!st_) return;
  sqlite3_reset(st_);
  // sqlite3_reset() keeps the old bindings; once cleared, a parameter not bound again is NULL
  // rather than the previous run's value.
  sqlite3_clear_bindings(st_);
}

qint64 Statement::integer(int col) const {
  return sqlite3_column_int64(st_, col);
}

double Statement::real(int col) const {
  return sqlite3_column_double(st_, col);
}

bool Statement::isNull(int col) const {
  return sqlite3_column_type(st_, col) == SQLITE_NULL;
}

QString Statement::text(int col) const {
  // The text is fetched before its byte count, since fetching may convert the value and change the
  // count.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, col)) : QString();
}

QByteArray Statement::blob(int col) const {
  const void* p = sqlite3_column_blob(st_, col);
  return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st_, col)) : QByteArray();
}

Connection::~Connection() {
  close();
}

int Connection::open(const QByteArray& localName) {
  close();
  const int rc = sqlite3_open_v2(localName.constData(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite usually hands out a handle even when opening fails, and it has to be closed.
  if (rc != SQLITE_OK) close();
  return rc;
}

void Connection::close() {
  // With close_v2, statements still alive can be finalized later; the connection is freed after
  // the last one.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Connection::exec(const char* sql) {
  return db_ ? sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
}

QString Connection::lastError() const {
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no database open");
}

int Connection::lastCode() const {
  return db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
}

// Takes the write lock at the start, so a clash with another writer shows here in began() and not
// halfway through the writes.
WriteTransaction::WriteTransaction(Connection& c) : c_(c) {
  began_ = c_.exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

WriteTransaction::~WriteTransaction() {
  if (began_ && !done_) c_.exec("ROLLBACK");
}

bool WriteTransaction::commit() {
  if (!began_ || done_) return false;
  // A failed COMMIT leaves done_ false, so the destructor still rolls back.
  done_ = c_.exec("COMMIT") == SQLITE_OK;
  return done_;
}

}  // namespace quorvel::library
