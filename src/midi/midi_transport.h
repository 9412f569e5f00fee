#pragma once
// The MIDI transport: play, stop, re-creation of the stream, end of the song, and the
// half-second monitor tmrMidiTest that serves every song kind.
#include <QString>
#include <memory>

#include "midi/song_facts.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;
class LyricsDisplay;
class MidiControls;
class SyncTarget;

class MidiTransport {
 public:
  MidiTransport(AppContext& ctx, AppLifecycle& life, LyricsDisplay& display,
                MidiControls& controls);
  ~MidiTransport();

  // Connects Cmd_play, Cmd_Stop and tmrMidiTest.
  void connectSignals();

  void Cmd_play_Click();
  void Cmd_Stop_Click();
  // Re-creates the MIDI stream of SongPath with its notifications.
  void MidiRepeat();
  void MidiEnd();
  void tmrMidiTest_Timer();

  // Song facts, timing and lyric timeline of SongPath, into the state and the window.
  // False, with nothing changed, when the file cannot be read as a song (a FIFO, a
  // device, too large); readError() says why.
  bool GetKaraoke();
  const QString& readError() const { return readError_; }
  // PlayChannel = a new MIDI stream of SongPath with its length shown and its
  // notifications installed. False when the stream could not be created.
  bool createStream();

  // The user value the stream notifications are installed with (also for the end
  // notification of audio songs).
  const SyncTarget& syncTarget() const { return *sync_; }
  // How long the end notification waits before it returns (1 s; tests shorten it).
  void setEndWaitMs(int ms);

 private:
  void releaseSong();

  AppContext& ctx_;
  AppLifecycle& life_;
  LyricsDisplay& display_;
  MidiControls& controls_;
  std::unique_ptr<SyncTarget> sync_;
  SongFacts facts_;
  QString readError_;
};

}  // namespace quorvel
