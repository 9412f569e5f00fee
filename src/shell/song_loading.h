#pragma once
// "LOAD FILE" (CmdCarica): resets the transports and every trace of the previous song,
// asks for a file and prepares it by its kind. Also the "Playlist" button (CmdEx), which
// reloads the current song when a recording is armed.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "song/stream_notifications.h"
#include "window/lyrics/lyrics_display.h"
#include "window/midi/midi_controls.h"
#include "window/midi/midi_transport.h"
#include "window/playback/song_monitor.h"
#include "window/playback/transport_common.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;

inline const QString kLoadFileTitle = QStringLiteral("Load File");
inline const QString kLoadFileFilter = QStringLiteral(
    "Files (mid/midi/kar/mp3/KPX/wav/cdg/zip)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav;"
    "*.cdg;*.zip");
// Hide the read-only box, the file must exist, explorer style.
inline constexpr uint32_t kLoadFileFlags = 0x81004;

class SongLoading {
 public:
  SongLoading(AppContext& ctx, AppLifecycle& life, MidiTransport& midi);

  // Connects CmdCarica and CmdEx.
  void connectSignals();

  void CmdCarica_Click();
  void CmdEx_Click();
  // The load button with `path` as the dialog's answer (a song named on the command line).
  void loadFile(const QString& path);
  // Told after each load from the dialog or given a file: the song it made ready to play,
  // or empty when it left none (cancelled, refused, unplayable).
  void setAfterLoad(std::function<void(const QString& song)> afterLoad) {
    afterLoad_ = std::move(afterLoad);
  }

  // Empties the folder a ZIP's members were unpacked into (at the end of the program).
  void forgetUnpackedSong() const;
  // The song the last load made ready to play (for an MP3+G song the file chosen), while
  // LOAD FILE stays disabled after it; empty otherwise.
  QString loadedSong() const;

 private:
  // The load sequence; `reload` runs it on the song already in SongPath, without a dialog.
  void load(bool reload);
  bool clearPreviousSong(bool reload);
  bool chooseSong();
  void loadAudioSong(bool reload);
  void loadMidiSong(bool reload);
  void resetControls(bool reload);
  void showMidiLayout();
  // The facts, clock, length, tempo and kind the window showed of the song before.
  void clearSongDisplays();
  // The player's phase after a load, and the load's listener told.
  void noteLoaded();
  // A ".cdg" or ".zip" in SongPath becomes its MP3+G song's audio; false (said, and the
  // load button given back) when it cannot be one.
  bool openCdgSong();
  QString cdgZipFolder() const;  // where a ZIP's members go: TMPK/MP3G

  AppContext& ctx_;
  AppLifecycle& life_;
  MidiTransport& midi_;
  std::optional<QString> given_;
  std::function<void(const QString&)> afterLoad_;
  QString cdgChosen_;  // the ".cdg" or ".zip" of the MP3+G song loaded
};

// Why `path` cannot be taken as the chosen song (the open dialog's own checks), or empty.
QString chosenFileProblem(const QString& path);

// The MIDI karaoke objects of one window: the stream notifications, lyrics pane, MIDI
// controls and transport, what every song kind shares (monitor, pause, seeking), and the
// load button, made and wired together.
struct MidiKaraoke {
  MidiKaraoke(AppContext& ctx, AppLifecycle& life);
  // Connects every control and timer they own.
  void connectSignals(AppContext& ctx);

  song::StreamNotifications notifications;  // first made, last gone: the syncs go with it
  LyricsDisplay display;
  MidiControls controls;
  MidiTransport transport;
  SongMonitor monitor;
  TransportCommon common;
  SongLoading loading;
};

}  // namespace quorvel
