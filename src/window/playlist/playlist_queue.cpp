// The queue's side of the Playlist: what it shows, keeping it in library.db, and loading
// its songs one after another.
#include <QFont>
#include <QListWidget>
#include <QPushButton>

#include "window/playlist/playlist.h"
#include "window/playlist/playlist_lists.h"
#include "window/playlist/playlist_window.h"
#include "window/playlist/queue_countdown.h"
#include "window/playlist/queue_target.h"

namespace quorvel::playlist {

// Without a title in the library the file name stands in. A path without a slash is shown whole,
// as lastIndexOf() gives -1 and the cut starts at 0.
QString Playlist::shownName(const QString& path) {
  if (libraryOpen_)
    if (const std::optional<library::SongRecord> s = library_.song(path); s && !s->title.isEmpty())
      return s->artist.isEmpty() ? s->title : s->title + QStringLiteral(" — ") + s->artist;
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Makes one item per entry in the queue's order, marked ones included, which lets a list row serve
// as a queue row. The rebuild drops the selection.
void Playlist::fillQueue() {
  if (!window_) return;
  QListWidget& list = *window_->queue;
  list.clear();
  const int next = queue_.next();
  for (size_t i = 0; i < queue_.entries().size(); ++i) {
    const library::QueueEntry& e = queue_.entries()[i];
    auto* item = new QListWidgetItem(&list);
    item->setData(kPathRole, e.path);
    item->setToolTip(e.path);
    if (!e.problem.isEmpty()) {
      item->setText(QStringLiteral("⚠ %1 — %2").arg(shownName(e.path), e.problem));
      item->setForeground(QColor(0xd0, 0x50, 0x50));
      continue;
    }
    item->setText((int(i) == next ? QStringLiteral("▶ ") : QStringLiteral("   ")) +
                  shownName(e.path));
    if (int(i) == next) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
  }
}

void Playlist::saveQueue() {
  // A failed save is only reported; the queue in memory keeps the change.
  if (libraryOpen_ && !library_.setQueue(queue_.entries(), queue_.next())) say(library_.error());
}

void Playlist::addToQueue(const QStringList& paths, int row) {
  if (paths.isEmpty() || !openLibrary()) return;
  queue_.add(paths, row);
  saveQueue();
  fillQueue();
  say(paths.size() == 1 ? QStringLiteral("Queued: %1").arg(shownName(paths.front()))
                        : QStringLiteral("Queued %1 songs.").arg(paths.size()));
}

bool Playlist::counting() const {
  return countdown_ && countdown_->running();
}

bool Playlist::loadNext(bool play) {
  return advance(play ? Then::Play : Then::Wait);
}

void Playlist::loadRow(int row) {
  if (row < 0 || size_t(row) >= queue_.entries().size()) return;
  // Chosen by the person: it goes first, and one that failed before is tried again.
  queue_.move({row}, 0);
  // With its problem cleared, row 0 is what next() returns, so advance() tries this song first and
  // goes on to the others if it fails.
  queue_.mark(0, {});
  advance(Then::Wait);
}

// Each pass either takes the song out or marks it, so next() moves on and the loop ends. If A
// fails and B loads, A stays at row 0 with its reason, B leaves from row 1, and the message names
// both.
bool Playlist::advance(Then then) {
  if (!openLibrary()) return false;
  stopCountdown({});
  QStringList said;
  if (!target_.mayLoad()) {
    say(QStringLiteral("The next song waits: LOAD FILE cannot be pressed now."));
    return false;
  }
  for (int row = queue_.next(); row >= 0; row = queue_.next()) {
    // A copy, because take() and mark() change the entries while the path and name are still
    // needed.
    const QString path = queue_.entries()[size_t(row)].path;
    const QString name = shownName(path);
    const QString problem = target_.load(path);
    if (problem.isEmpty()) {
      queue_.take(row);
      saveQueue();
      fillQueue();
      if (then == Then::Play) {
        target_.play();
        said << QStringLiteral("Playing: %1").arg(name);
      } else if (then == Then::CountDown) {
        // Set before the countdown starts, since each tick and the end compare the waiting song
        // with it.
        counted_ = target_.waitingSong();
        countdown_->start(name);
        offerStop(true);
        said << QStringLiteral("Next song: %1").arg(name);
      } else {
        said << QStringLiteral("Loaded: %1").arg(name);
      }
      say(said.join(QLatin1Char(' ')));
      return true;
    }
    // Kept, marked, and passed over: the singer may mend it and try again.
    queue_.mark(row, problem);
    saveQueue();
    fillQueue();
    said << QStringLiteral("%1 was skipped: %2").arg(name, problem);
    // If the player no longer allows a load after the failure, the remaining songs stay unmarked
    // for a later try.
    if (!target_.mayLoad()) break;
  }
  if (queue_.next() < 0) said << QStringLiteral("The queue is empty.");
  say(said.join(QLatin1Char(' ')));
  return false;
}

// Reached from the event loop after the target reports an end. A countdown under way is left
// alone, so a second report cannot load another song over the one waiting.
void Playlist::songEnded() {
  if (!playQueue_ || counting() || !openLibrary()) return;
  if (queue_.next() < 0) {
    say(QStringLiteral("The queue is empty."));
    return;
  }
  advance(Then::CountDown);
}

// The flag is kept apart from the button because a countdown can run before the window is built.
void Playlist::offerStop(bool offered) {
  stopOffered_ = offered;
  if (window_) window_->stopQueue->setVisible(offered);
}

void Playlist::countdownOver() {
  offerStop(false);
  // Two empty names would compare equal, so an empty counted_ is refused separately and nothing is
  // played.
  if (target_.waitingSong() != counted_ || counted_.isEmpty()) return;
  target_.play();
  say(QStringLiteral("Playing the queue."));
}

// May be called with no countdown under way, as advance() does before each load; `why` is then not
// shown and the present message stays.
void Playlist::stopCountdown(const QString& why) {
  // A click on the countdown has stopped it already.
  const bool wasCounting = counting() || stopOffered_;
  countdown_->stop();
  offerStop(false);
  if (wasCounting && !why.isEmpty()) say(why);
}

}  // namespace quorvel::playlist
