#pragma once
// The Playlist: the window the "Playlist" button shows, over the song library of
// library.db (the singer's folders, scanned on a thread of their own, and the search) and
// the queue, which loads, and with "Play the queue" plays, one song after another through
// a QueueTarget. The queue and the option outlast the program.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "library/song_library.h"
#include "window/context/subsystems.h"
#include "window/playlist/play_queue.h"
#include "window/playlist/playlist_window.h"

namespace quorvel {
struct AppContext;
}

namespace quorvel::playlist {

class LibraryScanner;
class QueueCountdown;
class QueueTarget;

inline const QString kPlayQueueOptionKey = QStringLiteral("playlist/playQueue");

class Playlist final : public QObject, public PlaylistView {
 public:
  // `playlistButton` presses the "Playlist" button (the window closed by its frame).
  Playlist(AppContext& ctx, QueueTarget& target, std::function<void()> playlistButton);
  ~Playlist() override;

  void showPlaylist(bool shown) override;

  // Made at its first showing.
  PlaylistWindow* window() const { return window_; }
  const PlayQueue& queue() const { return queue_; }
  bool playsTheQueue() const { return playQueue_; }
  bool counting() const;

  // The queue's next song loaded; played at once when `play`. False when none could be.
  bool loadNext(bool play);

 private:
  enum class Then { Wait, Play, CountDown };

  bool openLibrary();
  void build();
  void connectWindow();
  void place();
  void refreshFolders();
  void runSearch();
  void fillQueue();
  void saveQueue();
  void addToQueue(const QStringList& paths, int row = -1);
  void addFolder();
  void startScan(const QStringList& folders);
  void scanFinished(const QString& error);
  // Loads the queue's next song that loads, marking each that does not, then `then`.
  bool advance(Then then);
  void loadRow(int row);
  void songEnded();
  void countdownOver();
  void offerStop(bool offered);  // "Stop the queue" shown while a countdown is under way
  void stopCountdown(const QString& why);
  void setPlayQueue(bool on);
  void say(const QString& text);
  void updateButtons();
  QString shownName(const QString& path);

  AppContext& ctx_;
  QueueTarget& target_;
  std::function<void()> playlistButton_;
  library::SongLibrary library_;
  bool libraryOpen_ = false;
  PlayQueue queue_;
  bool playQueue_ = false;
  QPointer<PlaylistWindow> window_;  // a window of the main window's
  std::unique_ptr<LibraryScanner> scanner_;
  std::unique_ptr<QueueCountdown> countdown_;
  QString counted_;              // the song the countdown will play
  QPointer<QTimer> buttonPoll_;  // Next and the others follow LOAD FILE while shown
  bool stopOffered_ = false;     // "Stop the queue" is offered: a countdown was under way
};

}  // namespace quorvel::playlist
