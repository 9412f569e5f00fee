#pragma once
// What the queue needs of the song player, and no more: load a song as one named on the
// command line is loaded, play it, and hear when a song has played to its end. The shell
// implements it over the window's loading and transports; the queue never clicks a widget.
#include <QString>
#include <functional>
#include <utility>

namespace quorvel::playlist {

class QueueTarget {
 public:
  virtual ~QueueTarget() = default;
  // A song may be loaded now, as LOAD FILE could be pressed.
  virtual bool mayLoad() const = 0;
  // Loads `path`; empty when it is loaded and ready to play, else why it is not.
  virtual QString load(const QString& path) = 0;
  // The loaded song while it waits for its play (not playing, no take armed), or empty.
  virtual QString waitingSong() const = 0;
  // Plays the song that waits; nothing when none does.
  virtual void play() = 0;

  // Told once each time a song has played to its end: not at a stop, not after a take.
  void setEndListener(std::function<void()> listener) { ended_ = std::move(listener); }

 protected:
  void songEnded() const {
    if (ended_) ended_();
  }

 private:
  std::function<void()> ended_;
};

}  // namespace quorvel::playlist
