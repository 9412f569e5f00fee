#pragma once
// Where the window's song stands, in one place: the phase, and the two facts beside it
// that the control table needs and no widget may hold. Whoever changes one calls the
// window back, which shows the table's look for it.
#include <functional>
#include <utility>

#include "song/player_phase.h"

namespace quorvel::song {

class PhaseRecord {
 public:
  PlayerPhase phase() const { return phase_; }
  bool freshLoad() const { return freshLoad_; }
  bool melodyOn() const { return melodyOn_; }

  // Any phase but Armed ends a fresh load: the song has been played, stopped or dropped.
  void enter(PlayerPhase p) {
    phase_ = p;
    if (p != PlayerPhase::Armed) freshLoad_ = false;
    changed();
  }
  // A load begins: no song, no melody guide heard, until it has made one ready.
  void startLoad() {
    phase_ = PlayerPhase::Choosing;
    freshLoad_ = false;
    melodyOn_ = false;
    changed();
  }
  // A load made the song ready (`fresh` unless it loaded the armed song again), the melody
  // guide as the load left it.
  void loaded(bool melodyOn, bool fresh) {
    phase_ = PlayerPhase::Loaded;
    freshLoad_ = fresh;
    melodyOn_ = melodyOn;
    changed();
  }
  void setFreshLoad(bool fresh) {
    freshLoad_ = fresh;
    changed();
  }
  void setMelodyOn(bool on) {
    melodyOn_ = on;
    changed();
  }
  // The window again, after an option the table reads (EqOn, PlaylistShown) changed.
  void changed() const {
    if (onChange_) onChange_();
  }
  void onChange(std::function<void()> f) { onChange_ = std::move(f); }

 private:
  PlayerPhase phase_ = PlayerPhase::Idle;
  bool freshLoad_ = false;
  bool melodyOn_ = false;
  std::function<void()> onChange_;
};

// For handlers that may run before the shell has made the record.
inline void enterPhase(PhaseRecord* r, PlayerPhase p) {
  if (r) r->enter(p);
}

}  // namespace quorvel::song
