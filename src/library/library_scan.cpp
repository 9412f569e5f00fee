#include "library/library_scan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "common/input_file.h"
#include "common/signal_cleanup.h"
#include "library/folder_walk.h"
#include "library/song_probe.h"
#include "library/song_rows.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::library {

namespace {

// A transaction is also ended after this long, so a kill loses little of a slow scan.
constexpr qint64 kBatchMs = 500;

struct Known {
  qint64 size = 0, mtimeNs = 0;
  bool mp3g = false;
  qint64 id = 0;
};

// The probes only decode: no output device, so a scan starts no device thread.
class AudioLayer {
 public:
  AudioLayer() { BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1); }
  bool ok() const { return true; }
};

// The files to read, shared by the workers; what they read, handed to the writer.
class ReadQueue {
 public:
  ReadQueue(const std::vector<FoundFile>& jobs, const ScanOptions& o) : jobs_(jobs), o_(o) {}

  void work() {
    TemporaryFolder work;
    ProbeContext context{work.path(), {}};
    for (;;) {
      const size_t i = next_++;
      if (i >= jobs_.size() || stop_ || (o_.cancel && *o_.cancel)) break;
      const FoundFile& f = jobs_[i];
      context.lyrics = o_.lyricEncoding ? o_.lyricEncoding(f.path) : LyricEncoding();
      SongRecord s = probeSong(f.path, f.cdgBeside, context);
      s.size = f.size;
      s.mtimeNs = f.mtimeNs;
      std::unique_lock lock(m_);
      // The writer keeps up with the disks; a bounded queue keeps memory flat if it cannot.
      space_.wait(lock, [&] { return ready_.size() < kMaxReady || stop_; });
      ready_.push_back(std::move(s));
      readyCv_.notify_one();
    }
    std::lock_guard lock(m_);
    --running_;
    readyCv_.notify_one();
  }

  // Waits for read songs; empty and false once every worker has finished.
  bool take(std::vector<SongRecord>& out) {
    std::unique_lock lock(m_);
    readyCv_.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return !ready_.empty() || running_ == 0; });
    while (!ready_.empty()) {
      out.push_back(std::move(ready_.front()));
      ready_.pop_front();
    }
    space_.notify_all();
    return !(out.empty() && running_ == 0 && ready_.empty());
  }

  void start(int threads) {
    running_ = threads;
    for (int t = 0; t < threads; ++t) pool_.emplace_back([this] { work(); });
  }
  void stop() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    space_.notify_all();
  }
  void join() {
    for (std::thread& t : pool_) t.join();
    pool_.clear();
  }

 private:
  static constexpr size_t kMaxReady = 4096;
  const std::vector<FoundFile>& jobs_;
  const ScanOptions& o_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable readyCv_, space_;
  std::deque<SongRecord> ready_;
  int running_ = 0;
  std::vector<std::thread> pool_;
};

bool cancelled(const ScanOptions& o) {
  return o.cancel && o.cancel->load();
}

// Reads `jobs` on the pool and writes them; false when the database refused.
bool readAndWrite(SongLibrary& lib, const std::vector<FoundFile>& jobs, const ScanOptions& o,
                  ScanProgress& progress, ScanReport& report) {
  ReadQueue queue(jobs, o);
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  queue.start(std::max(1, std::min(o.threads > 0 ? o.threads : cores, int(jobs.size()))));
  Statement upsertSt = prepareUpsert(lib.connection());
  std::unique_ptr<WriteTransaction> txn;
  qint64 inTxn = 0;
  QElapsedTimer sinceBegin;
  bool ok = upsertSt.ok();
  auto commit = [&] {
    if (txn && !txn->commit()) ok = false;
    txn.reset();
    inTxn = 0;
    if (o.progress) o.progress(progress);
  };
  std::vector<SongRecord> got;
  while (ok && queue.take(got)) {
    for (const SongRecord& s : got) {
      if (!txn) {
        txn = std::make_unique<WriteTransaction>(lib.connection());
        if (!txn->began()) {
          ok = false;
          break;
        }
        sinceBegin.start();
      }
      if (!upsert(upsertSt, s)) {
        ok = false;
        break;
      }
      ++inTxn;
      ++progress.read;
      ++report.read;
      if (!s.problem.isEmpty()) ++report.damaged;
      if (inTxn >= o.batchRows) commit();
    }
    got.clear();
    if (txn && sinceBegin.elapsed() >= kBatchMs) commit();
    if (cancelled(o)) break;
  }
  if (!ok) report.error = lib.connection().lastError();
  if (!ok || cancelled(o)) queue.stop();
  queue.join();
  // Songs read before the stop are written too: the work is done already.
  while (ok && queue.take(got)) {
    for (const SongRecord& s : got) {
      if (!txn) txn = std::make_unique<WriteTransaction>(lib.connection());
      if (!txn->began() || !upsert(upsertSt, s)) {
        ok = false;
        break;
      }
      ++progress.read;
      ++report.read;
      if (!s.problem.isEmpty()) ++report.damaged;
    }
    got.clear();
  }
  if (ok) commit();
  if (!ok && report.error.isEmpty()) report.error = lib.connection().lastError();
  return ok;
}

bool removeGone(SongLibrary& lib, const std::vector<qint64>& gone) {
  if (gone.empty()) return true;
  WriteTransaction t(lib.connection());
  Statement rm = lib.connection().prepare("DELETE FROM songs WHERE id = ?1");
  for (const qint64 id : gone) {
    if (!t.began() || !rm.bind(1, id).run()) return false;
    rm.reset();
  }
  return t.commit();
}

}  // namespace

ScanReport scanFolders(SongLibrary& lib, const QStringList& folders, const ScanOptions& o) {
  ScanReport report;
  const AudioLayer audio;
  if (!audio.ok()) {
    report.error = QStringLiteral("cannot open the audio layer: %1").arg(BASS_ErrorGetCode());
    return report;
  }
  std::vector<FoundFile> found;
  QHash<QByteArray, Known> known;
  QStringList reached;
  for (const QString& given : folders) {
    const QString folder = absoluteFolder(given);
    if (!isReadableFolder(folder)) {
      report.unavailable << given;
      continue;
    }
    reached << folder;
    walkFolder(folder, found, o.cancel);
    Statement st = songsUnder(lib.connection(), folder, "path, size, mtime_ns, kind, id");
    while (st.step() == SQLITE_ROW)
      known.insert(st.blob(0), {st.integer(1), st.integer(2),
                                st.text(3) == QLatin1String(kKindMp3G), st.integer(4)});
  }
  QSet<QByteArray> seen;
  std::vector<FoundFile> jobs;
  for (FoundFile& f : found) {
    const QByteArray key = localFileName(f.path);
    if (seen.contains(key)) continue;  // under two of the folders
    seen.insert(key);
    const auto it = known.constFind(key);
    // An audio file that gained or lost its graphics beside it is another song now.
    const bool mp3g = f.cdgBeside || libraryKind(f.path) == QLatin1String(kKindMp3G);
    if (it != known.cend() && it->size == f.size && it->mtimeNs == f.mtimeNs && it->mp3g == mp3g) {
      ++report.unchanged;
      continue;
    }
    jobs.push_back(std::move(f));
  }
  report.songs = qint64(seen.size());
  ScanProgress progress{report.songs, qint64(jobs.size()), 0};
  if (o.progress) o.progress(progress);
  if (!cancelled(o) && !jobs.empty() && !readAndWrite(lib, jobs, o, progress, report))
    return report;
  report.cancelled = cancelled(o);
  if (report.cancelled) return report;
  // Only a walk that went to the end may say a file is gone.
  std::vector<qint64> gone;
  for (auto it = known.cbegin(); it != known.cend(); ++it)
    if (!seen.contains(it.key())) gone.push_back(it->id);
  if (!removeGone(lib, gone)) {
    report.error = lib.connection().lastError();
    return report;
  }
  report.removed = qint64(gone.size());
  return report;
}

}  // namespace quorvel::library
