#pragma once
// The queue of songs to sing, in order. A song leaves it when it is loaded from it; one
// that failed to load stays, marked with the reason, and is passed over, so nothing the
// singer queued is lost. Windowless: the window shows it and library.db keeps it.
#include <QStringList>
#include <vector>

#include "library/song_library.h"

namespace quorvel::playlist {

class PlayQueue {
 public:
  PlayQueue() = default;
  explicit PlayQueue(std::vector<library::QueueEntry> entries) : entries_(std::move(entries)) {}

  const std::vector<library::QueueEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  // The first entry without a problem, or -1.
  int next() const;

  // At `row` (the end when out of range).
  void add(const QStringList& paths, int row = -1);
  void remove(std::vector<int> rows);
  // The entries of `rows` put, in their order, where the entry at `before` stands now
  // (the end when out of range).
  void move(std::vector<int> rows, int before);
  void clear() { entries_.clear(); }
  // The entry at `row` is loaded: it leaves the queue.
  void take(int row);
  void mark(int row, const QString& problem);

 private:
  std::vector<library::QueueEntry> entries_;
};

}  // namespace quorvel::playlist
