#pragma once
// A progress bar on standard error for long work, drawn only when that is a terminal:
// redirected output and logs get nothing but the messages.
#include <QElapsedTimer>
#include <QString>

#include "cli/cli.h"

namespace quorvel::cli {

class Progress {
 public:
  // `total` in seconds of audio; 0 or less when the length is not known.
  Progress(CliIo& io, QString what, double total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(double done);
  // Draws the completed bar and ends its line.
  void finish(double done);
  // Ends the line as it stands, so that a message can follow on a line of its own.
  void end();

 private:
  QString line(double done, bool complete) const;
  void draw(const QString& text);

  CliIo& io_;
  QString what_;
  double total_;
  bool shown_ = false, ended_ = false;
  QString last_;
  QElapsedTimer sinceDraw_;
};

// "m:ss", or "h:mm:ss" from an hour on.
QString clockText(double seconds);

}  // namespace quorvel::cli
