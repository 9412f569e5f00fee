#pragma once
// The half-second monitor tmrMidiTest, for every song kind: the position slider, the MIDI
// tempo readout and melody guide, the master volume, and the end of the song, which it
// hands to the transport of the song's kind.
#include <QObject>

namespace quorvel {

struct AppContext;

class SongMonitor : public QObject {
 public:
  explicit SongMonitor(AppContext& ctx);

  void connectSignals();  // tmrMidiTest, while this monitor lives
  void tmrMidiTest_Timer();

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
