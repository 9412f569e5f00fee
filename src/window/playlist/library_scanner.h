#pragma once
// A scan of the singer's folders on a thread of its own (which reads the files on a pool
// of workers), so the window answers while it runs. Progress and the end come back to the
// window's thread as signals; Cancel stops it after the batch being written.
#include <QObject>
#include <QStringList>
#include <atomic>
#include <thread>

#include "library/library_scan.h"

namespace quorvel::playlist {

class LibraryScanner final : public QObject {
  Q_OBJECT

 public:
  // `settingsFolder`: the songs' settings files (SONGCUSTOM), which say the lyric encoding
  // chosen for a song.
  LibraryScanner(QString dbPath, QString settingsFolder)
      : dbPath_(std::move(dbPath)), settingsFolder_(std::move(settingsFolder)) {}
  // Cancels a scan under way and waits for it: what it committed stays.
  ~LibraryScanner() override;

  bool running() const { return thread_.joinable(); }
  // False when a scan is under way already.
  bool start(const QStringList& folders);
  void cancel() { cancel_ = true; }
  const library::ScanReport& lastReport() const { return report_; }

 signals:
  void progressed(qint64 read, qint64 toRead, qint64 found);
  // lastReport() holds what it did; `error` says why it stopped short, when it did.
  void finished(const QString& error);

 private:
  void join();

  QString dbPath_, settingsFolder_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  library::ScanReport report_;
};

}  // namespace quorvel::playlist
