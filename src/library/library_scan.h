#pragma once
// Scanning the singer's folders into the library: the files are read on a pool of worker
// threads, and the calling thread writes what they found in batches of one transaction,
// so an interrupted scan keeps what it committed and the next one goes on from there.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "common/lyric_encoding.h"
#include "library/song_library.h"

namespace quorvel::library {

struct ScanProgress {
  qint64 found = 0;   // song files under the folders
  qint64 toRead = 0;  // new or changed among them
  qint64 read = 0;    // of those, read and written so far
};

struct ScanOptions {
  // Called on the scanning thread after the walk and after each batch written.
  std::function<void(const ScanProgress&)> progress;
  // Set from any thread: the scan stops after the batch being written.
  const std::atomic<bool>* cancel = nullptr;
  int threads = 0;  // worker threads; 0 for one per core
  // The lyric encoding of a song (its saved settings); Standard when not set.
  std::function<LyricEncoding(const QString& path)> lyricEncoding;
  int batchRows = 1000;  // rows written in one transaction at most
};

struct ScanReport {
  qint64 songs = 0;         // song files found under the folders that could be reached
  qint64 read = 0;          // new or changed ones read and written
  qint64 unchanged = 0;     // same size and time as before: not read again
  qint64 damaged = 0;       // of those read, the ones listed with a problem
  qint64 removed = 0;       // gone from the folders, so from the library
  QStringList unavailable;  // folders that could not be reached (their songs are kept)
  bool cancelled = false;
  QString error;  // the database refused a write; the scan stopped
};

// Scans `folders` (each recursively) into `library`. The folders need not be in its
// folder list.
ScanReport scanFolders(SongLibrary& library, const QStringList& folders,
                       const ScanOptions& options = {});

}  // namespace quorvel::library
