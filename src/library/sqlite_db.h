#pragma once
// A thin owner of an sqlite3 connection and its prepared statements, so the library code
// reads as SQL and never leaks a handle on an early return.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::library {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(Statement&& o) noexcept : st_(o.st_), db_(o.db_) { o.st_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return st_ != nullptr; }
  Statement& bind(int i, qint64 v);
  Statement& bind(int i, double v);
  Statement& bind(int i, const QString& v);  // NULL for a null QString
  Statement& bindBlob(int i, const QByteArray& v);
  Statement& bindNull(int i);
  Statement& bind(int i, const std::optional<double>& v) { return v ? bind(i, *v) : bindNull(i); }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Runs to the end; false on an error.
  bool run() { return step() == SQLITE_DONE; }
  void reset();

  qint64 integer(int col) const;
  double real(int col) const;
  bool isNull(int col) const;
  QString text(int col) const;
  QByteArray blob(int col) const;

 private:
  sqlite3_stmt* st_ = nullptr;
  sqlite3* db_ = nullptr;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens (creating) the file whose name is `localName`'s bytes. Returns the sqlite code.
  int open(const QByteArray& localName);
  void close();
  sqlite3* handle() const { return db_; }
  // Runs statements without results; the sqlite code of the first failure, or SQLITE_OK.
  int exec(const char* sql);
  Statement prepare(const char* sql) const { return Statement(db_, sql); }
  QString lastError() const;
  int lastCode() const;

 private:
  sqlite3* db_ = nullptr;
};

// A write transaction taken at once (BEGIN IMMEDIATE), rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& c);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  bool began() const { return began_; }
  bool commit();

 private:
  Connection& c_;
  bool began_ = false;
  bool done_ = false;
};

}  // namespace quorvel::library
