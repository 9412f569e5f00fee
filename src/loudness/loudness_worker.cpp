/*
 * One thread takes queued songs in order and measures each with the lock released, so request()
 * need not wait for a decode. m_ guards the queue, busy_ and current_; stop_ is atomic as well,
 * because measuring reads it without the lock. One condition variable serves both ways: new work
 * or stopping wakes the thread, and a finished song wakes waitIdle().
 */
#include "loudness/loudness_worker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "loudness/song_loudness.h"

namespace quorvel::loudness {
namespace {

// The audio layer restarts at each package play and takes every stream with it.
constexpr int kTries = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(300);

}  // namespace

LoudnessWorker::LoudnessWorker(LoudnessStore& store) : store_(store) {
  thread_ = std::thread([this] { run(); });
}

LoudnessWorker::~LoudnessWorker() {
  {
    // Changed under the lock, so the thread cannot miss it between testing its wait condition and
    // falling asleep.
    std::lock_guard lk(m_);
    stop_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  thread_.join();
}

void LoudnessWorker::request(const QString& song, const QString& soundFont) {
  {
    std::lock_guard lk(m_);
    // The song under way has left the queue and needs a test of its own.
    if (song == current_ && busy_) return;
    // A song queued already keeps its place and the SoundFont it was first queued with.
    for (const Job& j : queue_)
      if (j.song == song) return;
    queue_.push_back({song, soundFont});
  }
  cv_.notify_all();
}

bool LoudnessWorker::waitIdle(int timeoutMs) {
  std::unique_lock lk(m_);
  return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                      [this] { return queue_.empty() && !busy_; });
}

void LoudnessWorker::run() {
  // Linux gives each thread its own nice value.
  setpriority(PRIO_PROCESS, pid_t(gettid()), 19);
  std::unique_lock lk(m_);
  for (;;) {
    cv_.wait(lk, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const Job job = queue_.front();
    queue_.pop_front();
    // Set before the lock is released after the pop, or waitIdle() could find the queue empty and
    // return too early.
    busy_ = true;
    current_ = job.song;
    lk.unlock();
    measure(job);
    lk.lock();
    busy_ = false;
    current_.clear();
    cv_.notify_all();
  }
}

void LoudnessWorker::measure(const Job& job) {
  const std::optional<FileStamp> before = stampOf(job.song);
  if (!before || store_.find(*before)) return;
  // Only an interrupted measurement goes round again: at most five tries with four pauses, 1.2 s
  // of waiting.
  for (int attempt = 0; attempt < kTries && !stop_; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
    ++begun_;
    const SongMeasurement r = measureSong(job.song, job.soundFont, &stop_);
    if (r.measured) {
      // A file changed while it was read is measured at its next load.
      if (stampOf(job.song) == before) store_.remember(*before, *r.measured);
      return;
    }
    if (!r.interrupted) {
      if (!stop_)
        std::fprintf(stderr, "quorvel: the loudness of %s is not known: %s\n", qPrintable(job.song),
                     qPrintable(r.error));
      return;
    }
  }
}

}  // namespace quorvel::loudness
