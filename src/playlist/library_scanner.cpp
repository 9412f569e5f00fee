/*
 * Scans folders into the song library on a worker thread, so the caller is not held up. Progress
 * and the result come back as queued calls, which run in the thread this object belongs to.
 * Destruction raises the cancel flag first and then waits for the worker.
 */
#include "playlist/library_scanner.h"

#include <QMetaObject>

namespace quorvel::playlist {

LibraryScanner::~LibraryScanner() {
  cancel_ = true;
  join();
}

void LibraryScanner::join() {
  if (thread_.joinable()) thread_.join();
}

bool LibraryScanner::start(const QStringList& folders) {
  if (running()) return false;
  cancel_ = false;
  thread_ = std::thread([this, folders] {
    // One connection per thread: the window's own stays free for searching meanwhile.
    library::SongLibrary lib;
    library::ScanReport report;
    QString error;
    if (lib.open(dbPath_, true)) {
      library::ScanOptions options;
      options.cancel = &cancel_;
      options.progress = [this](const library::ScanProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { emit progressed(p.read, p.toRead, p.found); }, Qt::QueuedConnection);
      };
      report = library::scanFolders(lib, folders, options);
      error = report.error;
    } else {
      error = lib.error();
    }
    QMetaObject::invokeMethod(
        this,
        [this, report, error] {
          // The worker posts this call last, so the wait is short. It comes before the signal
          // because a listener may start the next scan, and assigning to a std::thread that is
          // still joinable terminates the program.
          join();
          report_ = report;
          emit finished(error);
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace quorvel::playlist
