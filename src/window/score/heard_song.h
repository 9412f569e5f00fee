#pragma once
// What the score observes of the song: whether it plays, where it is as heard, and whether
// a take is being recorded over it. The one place that reads it: today from the player's
// state (the play channel, or a package's clock track, and its heard position); the song
// player's position and end signals take its place when they come.
#include "model/song_kind.h"

namespace quorvel {

struct PlayerState;

struct SongMoment {
  enum class Phase { Stopped, Playing, Paused };
  Phase phase = Phase::Stopped;
  SongKind kind = SongKind::Audio;  // meaningless while stopped
  double seconds = 0;               // heard so far, on the timeline the song sounds at
  double at = 0;                    // the steady-clock second `seconds` was read at
  bool take = false;                // a voice capture runs beside it
  bool playing() const { return phase == Phase::Playing; }
};

class HeardSong {
 public:
  explicit HeardSong(const PlayerState& state) : s_(state) {}
  SongMoment read() const;

 private:
  const PlayerState& s_;
};

}  // namespace quorvel
