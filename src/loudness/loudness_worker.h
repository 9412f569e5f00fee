#pragma once
// Measures songs one after another on a thread of its own, at the lowest priority so the
// playing song is never short of time, and keeps what it finds in the store.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "loudness/loudness_store.h"

namespace quorvel::loudness {

class LoudnessWorker {
 public:
  explicit LoudnessWorker(LoudnessStore& store);
  ~LoudnessWorker();  // gives up the song under way
  LoudnessWorker(const LoudnessWorker&) = delete;
  LoudnessWorker& operator=(const LoudnessWorker&) = delete;

  // Queues `song` unless it is queued already. `soundFont` renders a MIDI song.
  void request(const QString& song, const QString& soundFont);
  // How many measurements have begun (a song measured again after an interruption counts
  // each time).
  int measurementsBegun() const { return begun_.load(); }
  // Until nothing is queued or under way; false when `timeoutMs` passed first.
  bool waitIdle(int timeoutMs);

 private:
  struct Job {
    QString song, soundFont;
  };
  void run();
  void measure(const Job& job);

  LoudnessStore& store_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  QString current_;
  bool busy_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> begun_{0};
  std::thread thread_;
};

}  // namespace quorvel::loudness
