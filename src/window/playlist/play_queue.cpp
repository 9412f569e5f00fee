/*
 * Edits an in-memory list of songs by row number and finds the first one without a problem. Row
 * lists are put in order and cut to the rows that exist before use, so a caller may pass a
 * selection as it comes. Nothing here saves or redraws; the caller does both after a change.
 */
#include "window/playlist/play_queue.h"

#include <algorithm>

namespace quorvel::playlist {

namespace {

std::vector<int> validRows(std::vector<int> rows, size_t count) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::erase_if(rows, [count](int r) { return r < 0 || size_t(r) >= count; });
  return rows;
}

}  // namespace

int PlayQueue::next() const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].problem.isEmpty()) return int(i);
  return -1;
}

void PlayQueue::add(const QStringList& paths, int row) {
  if (row < 0 || size_t(row) > entries_.size()) row = int(entries_.size());
  std::vector<library::QueueEntry> added;
  for (const QString& p : paths) added.push_back({p, {}});
  entries_.insert(entries_.begin() + row, added.begin(), added.end());
}

void PlayQueue::remove(std::vector<int> rows) {
  rows = validRows(std::move(rows), entries_.size());
  // From the back, so that each erase leaves the rows still to be removed where they were.
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) entries_.erase(entries_.begin() + *r);
}

void PlayQueue::move(std::vector<int> rows, int before) {
  rows = validRows(std::move(rows), entries_.size());
  if (rows.empty()) return;
  if (before < 0 || size_t(before) > entries_.size()) before = int(entries_.size());
  std::vector<library::QueueEntry> moved, rest;
  int insertAt = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Example: A B C D with rows {0, 2} and before 3. At D, `rest` holds only B, so insertAt is 1
    // and the result is B A C D.
    if (int(i) == before) insertAt = int(rest.size());
    if (std::binary_search(rows.begin(), rows.end(), int(i)))
      moved.push_back(entries_[i]);
    else
      rest.push_back(entries_[i]);
  }
  if (size_t(before) == entries_.size()) insertAt = int(rest.size());
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
  entries_ = std::move(rest);
}

void PlayQueue::take(int row) {
  remove({row});
}

void PlayQueue::mark(int row, const QString& problem) {
  if (row >= 0 && size_t(row) < entries_.size()) entries_[size_t(row)].problem = problem;
}

}  // namespace quorvel::playlist
