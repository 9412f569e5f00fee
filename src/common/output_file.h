#pragma once
// The one way the program writes a file, so that a failed or interrupted write never costs
// the user the file that was there before.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "common/signal_cleanup.h"

namespace quorvel {

// Writes `target` the safe way: a temporary file in the target's folder, every write
// checked, flushed and closed, then renamed over the target (permissions of a replaced
// file kept). A symbolic link at the target is written through to what it points to;
// any other non-regular target is refused. On failure nothing of the old file changes.
// A file the program keeps for itself (written unasked) refuses a link at the target
// instead, and the rename then replaces the name itself, never what a link points to.
enum class LinkAtTarget { Follow, Refuse };

class OutputFile {
 public:
  // "-" means standard output (written directly)
  explicit OutputFile(QString target, LinkAtTarget links = LinkAtTarget::Follow);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open(QString* error);
  bool write(const void* data, qint64 size, QString* error);
  bool seek(qint64 pos, QString* error);  // for headers patched at the end (WAV sizes)
  qint64 pos() const;
  bool commit(QString* error);  // flush, fsync, close, rename
  // After a failed write: the first `size` bytes, written whole before it, become all of
  // the file, so that commit can still finish it.
  bool keepFirst(qint64 size, QString* error);
  void discard();
  QString temporaryPath() const;

  // Standard output that is a pipe or a terminal cannot go back to patch a header.
  bool canSeek() const;
  bool isStandardOutput() const;
  // The file that will be replaced: the target, or what a link there points to.
  QString finalPath() const;

 private:
  QString shownName() const;  // the target as messages name it

  QString target_;
  QByteArray final_;  // encoded name of the file the rename replaces
  QByteArray temp_;   // encoded name of the temporary file, empty when there is none
  int fd_ = -1;
  RemovedOnSignal guard_;  // the temporary file goes on SIGINT, SIGTERM and SIGHUP
  unsigned mode_ = 0;
  bool keepMode_ = false;
  bool seekable_ = false;
  bool committed_ = false;
  LinkAtTarget links_;
  int firstError_ = 0;  // errno of the first failed write or seek
  qint64 base_ = 0;     // where standard output stood when opened
  qint64 pos_ = 0;
};

// Whole-file convenience for small files (config, settings, LRC, facts).
bool writeFileAtomically(const QString& target, const QByteArray& bytes, QString* error,
                         LinkAtTarget links = LinkAtTarget::Follow);

// Removes every live temporary output file (and every other registered temporary) on
// SIGINT, SIGTERM and SIGHUP, then lets the signal do what it did before. Call once, early
// in main; signals set to be ignored stay so.
void installTemporaryFileCleanup();

}  // namespace quorvel
