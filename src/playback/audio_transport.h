#pragma once
// The transport of audio backing tracks (".mp3", ".wav"): preparation (PlayAudio), the
// audio play and stop buttons and the end of the song. The song plays through a tempo
// stream wrapped around a decoding stream of the file.
#include <QObject>
#include <QString>
#include <functional>

#include "effects/bpm_detect.h"
#include "platform/audio/quorvel_audio.h"
#include "playback/audio_controls.h"
#include "playback/audio_lyrics.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;

inline const QString kPremiStop = QStringLiteral("PREMI STOP");
inline const QString kFileNonValido = QStringLiteral("File non Valido, PREMI STOP");

// Calls into subsystems that are wired later; an empty one does nothing. The calls the
// MIDI transport makes too (KPXTagClear, ClearKPX, Encode_Wave, FinishRecording) are the
// context's entry points.
struct AudioTransportHooks {
  // The package part of the preparation, run after the common part for a ".KPX" song.
  std::function<void()> preparePackage;
  // The neutral reset of the key, tempo and equaliser controls, before the audio control
  // set is shown at play (the key and tempo sliders are reset here in any case).
  std::function<void()> resetNeutral;
  // Applies the song's settings file; run at play when SONGCUSTOM holds one.
  std::function<void()> ModAudio;
  std::function<void()> applyVocalRemover;  // when Chkrem is ticked at play
  std::function<void()> applyBassBoost;     // bass boost and gain, both sliders
  // The end notification of the tempo stream (the MIDI transport's EndSyncProc, shared by
  // every song kind).
  SYNCPROC* endSyncProc = nullptr;
  void* endSyncUser = nullptr;
};

class AudioTransport {
 public:
  AudioTransport(AppContext& ctx, AppLifecycle& life, AudioControls& controls, AudioLyrics& lyrics,
                 TempoDetection& tempo);

  void connectSignals(QObject* guard);  // CmdPlw, CmdStw, while guard lives

  void PlayAudio();
  void CmdPlw_Click();
  void CmdStw_Click();
  void Mp3End();

  // The settings file of the current song in SONGCUSTOM ("<file name>.txt").
  QString settingsFile() const;

  AudioTransportHooks hooks;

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
};

// The audio-song objects of one window, made and wired together.
struct AudioPlayback {
  AudioPlayback(AppContext& ctx, AppLifecycle& life);
  // Connects every control and timer of the audio song and sets the stop entry point.
  void connectSignals(AppContext& ctx);

  AudioControls controls;
  AudioLyrics lyrics;
  TempoDetection tempo;
  AudioTransport transport;
  QObject guard;  // last member, gone first: no signal reaches the objects above after
};

}  // namespace quorvel
