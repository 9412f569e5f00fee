#pragma once
// The queue's song player today: a song loads through the load button's path, as a song
// named on the command line, dropped or chosen in "Recent songs" does, and plays through
// its kind's transport; its end is the one the song monitor hands over. When the song
// player object takes over loading and playing, this is the one class to point at it.
#include "window/playlist/queue_target.h"

namespace quorvel {

struct AppContext;
class SongLoading;
class SongOpeners;
class SongMonitor;

class QueueSongTarget final : public playlist::QueueTarget {
 public:
  QueueSongTarget(AppContext& ctx, SongLoading& loading, SongOpeners& openers,
                  SongMonitor& monitor);
  ~QueueSongTarget() override;

  bool mayLoad() const override;
  QString load(const QString& path) override;
  QString waitingSong() const override;
  void play() override;

 private:
  AppContext& ctx_;
  SongLoading& loading_;
  SongOpeners& openers_;
  SongMonitor& monitor_;
};

}  // namespace quorvel
