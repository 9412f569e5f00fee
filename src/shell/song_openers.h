#pragma once
// The ways a song comes in besides LOAD FILE's own dialog: files dropped on the main window
// and the "Recent songs" menu. Each loads as a song named on the command line does
// (SongLoading::loadFile), and only while LOAD FILE itself could be pressed. After every
// load the window title names the song, and a song ready to play goes first in the list.
#include <QObject>
#include <QString>
#include <QStringList>

#include "shell/recent_songs.h"
#include "window/context/window_drops.h"

class QAction;

namespace quorvel {

struct AppContext;
class SongLoading;

class SongOpeners final : public WindowDrops {
 public:
  SongOpeners(AppContext& ctx, SongLoading& loading);
  ~SongOpeners() override;

  // Reads the recent list of the application folder and fills the menu.
  void start();

  // After each load, from the dialog or given a file: the song it made ready, or empty.
  void loaded(const QString& song);

  RecentSongs& recent() { return recent_; }

  // LOAD FILE could be pressed now (and no modal window is open).
  bool loadButtonUsable() const;
  // A song chosen elsewhere (the queue) loaded as a dropped one is, when LOAD FILE could
  // be pressed.
  void openSong(const QString& path);

  bool takesDrops() override;
  void filesDropped(const QStringList& paths) override;

 private:
  void readList();
  void fillMenu();
  void openRecent(const QString& path);
  void note(const QString& fault) const;

  AppContext& ctx_;
  SongLoading& loading_;
  RecentSongs recent_;
  bool listRead_ = false;
  QObject guard_;  // queued work ends with this object
};

}  // namespace quorvel
