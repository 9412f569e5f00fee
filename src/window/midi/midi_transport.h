#pragma once
// The MIDI transport: play, stop, re-creation of the stream and the end of the song.
#include <QString>

#include "midi/song_facts.h"
#include "song/player_phase.h"
#include "song/tempo_keeper.h"
#include "window/context/subsystems.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;
class MidiControls;
namespace song {
class StreamNotifications;
}  // namespace song

class MidiTransport final : public SongTransport {
 public:
  MidiTransport(AppContext& ctx, AppLifecycle& life, LyricsPane& display, MidiControls& controls,
                song::StreamNotifications& notifications);
  ~MidiTransport();

  // Connects Cmd_play, Cmd_Stop, and the end notification to the lyrics pane.
  void connectSignals();

  void Cmd_play_Click();
  void Cmd_Stop_Click();
  // Re-creates the MIDI stream of SongPath with its notifications.
  void MidiRepeat();
  void MidiEnd();

  void prepareSong() override {}  // a MIDI song is made ready at load
  void playSong() override { Cmd_play_Click(); }
  void stopSong() override { Cmd_Stop_Click(); }
  void endSong() override { MidiEnd(); }
  // The timeline of the loaded MIDI song built again from its marks, with the song's lyric
  // encoding; the pane shows it from the next play on.
  void rereadLyrics() override;

  // Song facts, timing and lyric timeline of SongPath, into the state and the window.
  // False, with nothing changed, when the file cannot be read as a song (a FIFO, a
  // device, too large); readError() says why.
  bool GetKaraoke();
  const QString& readError() const { return readError_; }
  // PlayChannel = a new MIDI stream of SongPath with its length shown and its
  // notifications installed. False when the stream could not be created.
  bool createStream();

 private:
  void releaseSong(song::PlayerPhase next);

  AppContext& ctx_;
  AppLifecycle& life_;
  LyricsPane& display_;
  MidiControls& controls_;
  song::StreamNotifications& notifications_;
  song::TempoKeeper tempo_;
  SongFacts facts_;
  QString readError_;
};

}  // namespace quorvel
