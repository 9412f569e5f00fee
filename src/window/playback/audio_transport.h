#pragma once
// The transport of audio backing tracks (".mp3", ".wav"): preparation (PlayAudio), the
// audio play and stop buttons and the end of the song. The song plays through a tempo
// stream wrapped around a decoding stream of the file.
#include <QObject>
#include <QString>

#include "platform/audio/quorvel_audio.h"
#include "window/context/subsystems.h"
#include "window/playback/audio_controls.h"
#include "window/playback/audio_lyrics.h"
#include "window/playback/bpm_detect.h"
#include "window/playback/cdg_pane.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;
namespace song {
class StreamNotifications;
}  // namespace song

inline const QString kPremiStop = QStringLiteral("PREMI STOP");
inline const QString kFileNonValido = QStringLiteral("File non Valido, PREMI STOP");

class AudioTransport final : public SongTransport {
 public:
  AudioTransport(AppContext& ctx, AppLifecycle& life, AudioControls& controls, AudioLyrics& lyrics,
                 TempoDetection& tempo);

  void connectSignals(QObject* guard);  // CmdPlw, CmdStw, while guard lives

  void PlayAudio();
  void CmdPlw_Click();
  void CmdStw_Click();
  void Mp3End();

  void prepareSong() override { PlayAudio(); }
  void playSong() override { CmdPlw_Click(); }
  void stopSong() override { CmdStw_Click(); }
  void endSong() override { Mp3End(); }
  // The loaded audio song's or package's lyrics read again with the song's lyric encoding.
  void rereadLyrics() override;

  // Where the end of the tempo stream is reported (shared by every song kind).
  void setEndNotifications(song::StreamNotifications& n) { endNotifications_ = &n; }

  // The settings file of the current song in SONGCUSTOM ("<file name>.txt").
  QString settingsFile() const;

  // The CD+G graphics of an MP3+G song in the lyrics pane.
  CdgPane& cdgPane() { return cdg_; }

 private:
  void prepareCommon();
  void prepareAudio();
  void stopLyricsAndTimers();
  void clearLyricsPane();
  void freePlayChannel();

  AppContext& ctx_;
  AppLifecycle& life_;
  AudioControls& controls_;
  AudioLyrics& lyrics_;
  TempoDetection& tempo_;
  song::StreamNotifications* endNotifications_ = nullptr;
  CdgPane cdg_;
};

// The audio-song objects of one window, made and wired together.
struct AudioPlayback {
  AudioPlayback(AppContext& ctx, AppLifecycle& life);
  // Connects every control and timer of the audio song.
  void connectSignals();

  AudioControls controls;
  AudioLyrics lyrics;
  TempoDetection tempo;
  AudioTransport transport;
  QObject guard;  // last member, gone first: no signal reaches the objects above after
};

}  // namespace quorvel
