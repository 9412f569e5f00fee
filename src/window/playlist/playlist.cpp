/*
 * Runs the Playlist window: it searches the library, scans folders into it, and turns clicks,
 * drops and keys into changes of the queue. An edit changes queue_, saves it, then refills the
 * list, so that a row in the list is the same row in the queue. The library is opened when first
 * needed and the window is built at its first showing, so many methods check for one or both. The
 * end of a song comes back through the target's listener and, with the option on, leads to the
 * next load and a countdown that plays it.
 */
#include "window/playlist/playlist.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "appdata/options_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture_box.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/context/side_window_place.h"
#include "window/playlist/library_scanner.h"
#include "window/playlist/playlist_lists.h"
#include "window/playlist/playlist_place.h"
#include "window/playlist/playlist_window.h"
#include "window/playlist/queue_countdown.h"
#include "window/playlist/queue_target.h"

namespace quorvel::playlist {

namespace {

constexpr int kResultRows = 200;
// A library this small is listed whole before anything is typed.
constexpr qint64 kListedWhole = 500;

QString kindName(const QString& kind) {
  if (kind == QLatin1String(library::kKindMidi)) return QStringLiteral("MIDI");
  if (kind == QLatin1String(library::kKindPackage)) return QStringLiteral("KPX");
  if (kind == QLatin1String(library::kKindMp3G)) return QStringLiteral("MP3+G");
  return QStringLiteral("Audio");
}

// Rounded to whole seconds before the split, so 59.6 gives 1:00 and not 0:60. Without a length the
// cell stays empty.
QString lengthText(const std::optional<double>& seconds) {
  if (!seconds) return {};
  const int s = int(*seconds + 0.5);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The path is kept under kPathRole in column 0, where Enter, activation and dragging read it back;
// the visible text is never used to find the song. A song with a problem shows it in place of the
// lyric line and has all six columns coloured. The row has no owner until the caller adds it to
// the tree.
QTreeWidgetItem* resultRow(const library::SongRecord& song, const QString& lyricLine) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, kindName(song.kind));
  item->setText(1, song.title.isEmpty() ? song.fileName() : song.title);
  item->setText(2, song.artist);
  item->setText(3, lengthText(song.lengthSeconds));
  item->setText(4, song.keyName);
  item->setText(5, song.problem.isEmpty() ? lyricLine : song.problem);
  item->setData(0, kPathRole, song.path);
  item->setToolTip(1, song.path);
  if (!song.problem.isEmpty())
    for (int col = 0; col < 6; ++col) item->setForeground(col, QColor(0xc0, 0x60, 0x60));
  return item;
}

}  // namespace

Playlist::Playlist(AppContext& ctx, QueueTarget& target, std::function<void()> playlistButton)
    : ctx_(ctx), target_(target), playlistButton_(std::move(playlistButton)) {
  // Only the exact text "true" turns the option on.
  playQueue_ = OptionsFile(ctx_.folder.path).text(kPlayQueueOptionKey) == QLatin1String("true");
  // After the end's own handling has run to its close.
  target_.setEndListener([this] {
    // The queued call is tied to this object, so Qt drops it if the Playlist is destroyed before
    // the event loop reaches it.
    QMetaObject::invokeMethod(
        this, [this] { songEnded(); }, Qt::QueuedConnection);
  });
  countdown_ = std::make_unique<QueueCountdown>(ctx_.controls ? ctx_.controls->Picture3 : nullptr);
  connect(countdown_.get(), &QueueCountdown::ticked, this, [this](int left) {
    // counted_ was taken when the countdown began, so a different waiting song means the countdown
    // has lost its purpose. The empty reason ends it without a message.
    if (target_.waitingSong() != counted_) {
      stopCountdown({});  // played, or another song loaded, meanwhile
      return;
    }
    say(QStringLiteral("Next song starts in %1 s.").arg(left));
  });
  connect(countdown_.get(), &QueueCountdown::finished, this, [this] { countdownOver(); });
  connect(countdown_.get(), &QueueCountdown::clicked, this, [this] {
    stopCountdown(QStringLiteral("The queue waits: press Play when the singer is ready."));
  });
}

Playlist::~Playlist() {
  // The listener captures `this`, so it is taken away before anything it could reach is torn down.
  target_.setEndListener(nullptr);
  scanner_.reset();  // a scan under way stops; what it wrote stays
  countdown_.reset();
  // window_ is a QPointer: it is null when the window was never built or is already gone, and the
  // delete then does nothing.
  delete window_.data();
}

// Does its work once; after a success it returns at once, while after a failure the next call
// tries again.
bool Playlist::openLibrary() {
  if (libraryOpen_) return true;
  libraryOpen_ = library_.open(QDir(ctx_.folder.path).filePath(QStringLiteral("library.db")));
  if (!library_.notice().isEmpty()) say(library_.notice());
  if (!libraryOpen_) {
    say(library_.error());
    return false;
  }
  // Replaces whatever queue_ holds, so each edit of the queue must come after the library is open.
  queue_ = PlayQueue(library_.queue());
  return true;
}

void Playlist::showPlaylist(bool shown) {
  if (!shown) {
    if (window_) window_->hide();
    if (buttonPoll_) buttonPoll_->stop();  // nothing to follow while nobody looks
    return;
  }
  // Noted before build() makes the window, because the scan at the end is for the first showing
  // only and needs the window's progress bar.
  const bool first = !window_;
  if (first) build();
  // Worked out again at each showing, since the main window may have been moved or resized in
  // between.
  place();
  window_->show();
  // Called directly, so the buttons are right at once and do not wait for the timer's first tick.
  updateButtons();
  buttonPoll_->start();
  window_->raise();
  window_->activateWindow();
  window_->search->setFocus();
  // Once a run: what changed in the folders since comes in while the singer looks.
  if (first && libraryOpen_ && !library_.folders().isEmpty()) startScan(library_.folders());
}

void Playlist::build() {
  openLibrary();
  window_ = new PlaylistWindow(ctx_.window);
  // Set before connectWindow(), so that restoring the tick does not run setPlayQueue() and write
  // the options file again.
  window_->playQueue->setChecked(playQueue_);
  connectWindow();
  refreshFolders();
  fillQueue();
  runSearch();
}

void Playlist::connectWindow() {
  PlaylistWindow& w = *window_;
  connect(w.addFolder, &QPushButton::clicked, this, [this] { addFolder(); });
  connect(w.cancelScan, &QPushButton::clicked, this, [this] {
    if (scanner_) scanner_->cancel();
  });
  connect(w.search, &QLineEdit::textChanged, this, [this] { runSearch(); });
  connect(w.search, &QLineEdit::returnPressed, this, [this] {
    QTreeWidgetItem* item = window_->results->currentItem();
    // Enter with no current row takes the first result; with an empty list it does nothing.
    if (!item) item = window_->results->topLevelItem(0);
    if (item) addToQueue({item->data(0, kPathRole).toString()});
  });
  connect(w.results, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { addToQueue({item->data(0, kPathRole).toString()}); });
  connect(w.addToQueue, &QPushButton::clicked, this,
          [this] { addToQueue(window_->results->selectedPaths()); });
  connect(w.queue, &QueueList::songsDropped, this,
          [this](const QStringList& paths, int row) { addToQueue(paths, row); });
  // Both numbers refer to the list as it was shown at the drop, before any row moved;
  // PlayQueue::move() works from the same numbering.
  connect(w.queue, &QueueList::rowsMoved, this, [this](const std::vector<int>& rows, int before) {
    queue_.move(rows, before);
    saveQueue();
    fillQueue();
  });
  // Shared by the delete keys and the Remove button, so both save and refill alike.
  const auto removeSelected = [this](const std::vector<int>& rows) {
    queue_.remove(rows);
    saveQueue();
    fillQueue();
  };
  connect(w.queue, &QueueList::removeAsked, this, removeSelected);
  connect(w.remove, &QPushButton::clicked, this,
          [this, removeSelected] { removeSelected(window_->queue->selectedRows()); });
  connect(w.queue, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { loadRow(window_->queue->row(item)); });
  connect(w.clearQueue, &QPushButton::clicked, this, [this] {
    queue_.clear();
    saveQueue();
    fillQueue();
  });
  // Whether Next also starts the song follows the "Play the queue" option at the time of the
  // click.
  connect(w.next, &QPushButton::clicked, this, [this] { loadNext(playQueue_); });
  connect(w.playQueue, &QCheckBox::toggled, this, [this](bool on) { setPlayQueue(on); });
  connect(w.stopQueue, &QPushButton::clicked, this, [this] {
    stopCountdown(QStringLiteral("The queue waits: press Play when the singer is ready."));
  });
  connect(&w, &PlaylistWindow::closeAsked, this, [this] {
    if (playlistButton_) playlistButton_();
  });
  // LOAD FILE's state belongs to the main window: Next follows it.
  buttonPoll_ = new QTimer(window_);
  // Not started here: showPlaylist() starts and stops it with the window. At 250 ms a change in
  // the player shows within about a quarter of a second.
  buttonPoll_->setInterval(250);
  connect(buttonPoll_, &QTimer::timeout, this, [this] { updateButtons(); });
  updateButtons();
}

void Playlist::place() {
  // Without room beside: the song panel below its buttons, as the level window.
  MainWindowRoom room;
  // When the room cannot be told, the window keeps its present size and position.
  if (!mainWindowRoom(ctx_.window, ctx_.controls, room)) return;
  const QRect place = playlistWindowPlace(
      room.screen, room.frame, PlaylistWindow::wantedSize().grownBy(room.decoration),
      PlaylistWindow::leastSize().grownBy(room.decoration), room.spare);
  // The place is that of the whole frame, which is why the decoration was added to both sizes
  // above. QWidget::resize() takes the size without the frame, so it comes off again, while move()
  // counts from the frame's corner.
  window_->resize(place.size().shrunkBy(room.decoration));
  window_->move(place.topLeft());
}

void Playlist::refreshFolders() {
  if (!window_) return;
  const QStringList folders = libraryOpen_ ? library_.folders() : QStringList();
  window_->folders->setText(
      folders.isEmpty()
          ? QStringLiteral("No folder yet")
          : QStringLiteral("%1 folder(s), %2 songs").arg(folders.size()).arg(library_.songCount()));
  window_->folders->setToolTip(folders.join(QLatin1Char('\n')));
}

// Runs on each change of the search text and after a scan. The old rows go first, so a closed
// library leaves an empty list.
void Playlist::runSearch() {
  if (!window_) return;
  ResultsTree& list = *window_->results;
  list.clear();
  if (!libraryOpen_) return;
  const QString typed = window_->search->text().trimmed();
  QList<QTreeWidgetItem*> rows;
  if (typed.isEmpty()) {
    // With nothing typed, 500 songs are all listed, while 501 leave the list empty until something
    // is typed.
    if (library_.songCount() <= kListedWhole)
      for (const library::SongRecord& s : library_.songs()) rows << resultRow(s, {});
  } else {
    for (const library::SearchHit& h : library_.search(typed, kResultRows))
      rows << resultRow(h.song, h.lyricLine);
  }
  list.addTopLevelItems(rows);
  // Makes the first row current, so that Enter in the search box queues it.
  if (!rows.isEmpty()) list.setCurrentItem(rows.front());
  // Stops before column 5, whose lyric line or problem text can be long and would widen the list.
  for (int col = 0; col < 5; ++col) list.resizeColumnToContents(col);
}

void Playlist::addFolder() {
  ui::FileRequest request;
  request.title = QStringLiteral("Add folder");
  const QStringList known = libraryOpen_ ? library_.folders() : QStringList();
  // Starts the dialog at the last folder in the library's list, or at the home folder when there
  // is none.
  request.initialDir = known.isEmpty() ? QDir::homePath() : known.back();
  const ui::FileAnswer answer = ctx_.dialogs.chooseFolder(request);
  // The library is opened after the choice, so a cancelled dialog does not open it.
  if (answer.cancelled || answer.fileName.isEmpty() || !openLibrary()) return;
  if (!library_.addFolder(answer.fileName)) {
    say(library_.error());
    return;
  }
  refreshFolders();
  // Scans the new folder alone; the folders already known are not read again here.
  startScan({library::absoluteFolder(answer.fileName)});
}

// Needs the window: its callers run after build(). The scanner is made once and kept, and its
// signals are connected only then, since connecting at each scan would handle every signal several
// times.
void Playlist::startScan(const QStringList& folders) {
  if (!scanner_) {
    scanner_ = std::make_unique<LibraryScanner>(library_.path(),
                                                ctx_.folder.folder(QStringLiteral("SONGCUSTOM")));
    connect(scanner_.get(), &LibraryScanner::progressed, this,
            [this](qint64 read, qint64 toRead, qint64 found) {
              if (!window_) return;
              // Qt shows a range of 0 to 0 as a busy bar, so with nothing to read the maximum is
              // raised to 1.
              window_->scanProgress->setRange(0, int(std::max<qint64>(1, toRead)));
              window_->scanProgress->setValue(int(read));
              window_->scanProgress->setFormat(QStringLiteral("%v of %m read"));
              say(QStringLiteral("Scanning: %1 songs found.").arg(found));
            });
    connect(scanner_.get(), &LibraryScanner::finished, this,
            [this](const QString& error) { scanFinished(error); });
  }
  // Refused until the previous scan's end has been handled on this thread, since the scanner
  // counts as running until its thread is joined.
  if (!scanner_->start(folders)) {
    say(QStringLiteral("A scan is under way already."));
    return;
  }
  // Here the busy bar is wanted: the number of files is unknown until the first progress report
  // sets a real range.
  window_->scanProgress->setRange(0, 0);
  window_->scanProgress->setVisible(true);
  window_->cancelScan->setVisible(true);
  say(QStringLiteral("Scanning…"));
}

void Playlist::scanFinished(const QString& error) {
  if (!window_) return;
  window_->scanProgress->setVisible(false);
  window_->cancelScan->setVisible(false);
  // The scanner joins its thread and stores the report before it emits finished, so no scan is
  // writing to it while it is read here.
  const library::ScanReport& r = scanner_->lastReport();
  QStringList text;
  text << QStringLiteral("%1 songs: %2 read, %3 unchanged, %4 damaged, %5 gone.")
              .arg(r.songs)
              .arg(r.read)
              .arg(r.unchanged)
              .arg(r.damaged)
              .arg(r.removed);
  if (r.cancelled) text << QStringLiteral("Scan cancelled: the next one goes on from here.");
  for (const QString& f : r.unavailable)
    text << QStringLiteral("%1 cannot be reached; its songs stay.").arg(f);
  if (!error.isEmpty()) text << error;
  say(text.join(QLatin1Char(' ')));
  refreshFolders();
  // The search is repeated so that songs the scan added or removed show without new typing.
  runSearch();
  fillQueue();  // the queue's songs may have their titles now
}

void Playlist::setPlayQueue(bool on) {
  playQueue_ = on;
  QString why;
  // The option holds for this run even when the file cannot be written; the reason is only shown.
  if (!OptionsFile(ctx_.folder.path)
           .setText(kPlayQueueOptionKey, on ? QStringLiteral("true") : QStringLiteral("false"),
                    &why))
    say(why);
  // Switching off ends a countdown under way but unloads nothing. Switching on starts nothing by
  // itself: the option is next looked at when a song ends or Next is pressed.
  if (!on && counting()) stopCountdown(QStringLiteral("The queue waits."));
}

// Does nothing without a window, so callers that may run before it is built need no check of their
// own.
void Playlist::say(const QString& text) {
  if (window_) window_->status->setText(text);
}

// Selection changes have no connection of their own; the timer's calls bring Remove and Add up to
// date too.
void Playlist::updateButtons() {
  if (!window_) return;
  PlaylistWindow& w = *window_;
  w.next->setEnabled(queue_.next() >= 0 && target_.mayLoad());
  w.remove->setEnabled(!w.queue->selectedItems().isEmpty());
  w.clearQueue->setEnabled(!queue_.empty());
  w.addToQueue->setEnabled(!w.results->selectedItems().isEmpty());
}

}  // namespace quorvel::playlist
