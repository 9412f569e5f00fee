#pragma once
// The lines about members left out of an archive, on stderr: the first few of them, then
// one line with the count of the rest, however many the archive refuses.
#include <QString>
#include <functional>

#include "cli/cli.h"

namespace quorvel::cli {

class MemberLog {
 public:
  MemberLog(CliIo& io, const char* command) : io_(io), command_(command) {}
  ~MemberLog() { finish(); }
  MemberLog(const MemberLog&) = delete;
  MemberLog& operator=(const MemberLog&) = delete;

  // What the archive's log is given; it must not outlive this object.
  std::function<void(const QString&)> sink() {
    return [this](const QString& line) { add(line); };
  }
  void add(const QString& line);
  // The line with the count of those not shown, once.
  void finish();

 private:
  CliIo& io_;
  const char* command_;
  qsizetype lines_ = 0;
  bool finished_ = false;
};

}  // namespace quorvel::cli
