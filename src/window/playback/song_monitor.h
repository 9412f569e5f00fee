#pragma once
// The half-second monitor tmrMidiTest, for every song kind: the position slider, the MIDI
// tempo readout and melody guide, the master volume, and the end of the song, which it
// hands to the transport of the song's kind.
#include <QObject>
#include <functional>

namespace quorvel {

struct AppContext;

class SongMonitor : public QObject {
 public:
  explicit SongMonitor(AppContext& ctx);

  void connectSignals();  // tmrMidiTest, while this monitor lives
  void tmrMidiTest_Timer();
  // Told once each time a song has played to its end and its transport has taken the end
  // (not at a stop, not at the end of a take).
  void setEndListener(std::function<void()> listener) { endListener_ = std::move(listener); }

 private:
  AppContext& ctx_;
  std::function<void()> endListener_;
};

}  // namespace quorvel
