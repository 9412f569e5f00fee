#pragma once
// The main window with its context and start-up/shutdown procedures, wired
// together: what main() runs, and what window tests build.
#include <memory>

#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/frm_main.h"
#include "window/context/lifecycle.h"

namespace quorvel {

struct MidiKaraoke;
struct AudioPlayback;
class PerSongSettings;
class VoiceEffectsPanel;
class PackageBuilderWindow;
class PackageMix;
class VoiceRecording;
class DigitalRecorder;
class AudioDeviceChoice;
struct Metering;
struct LyricsOutputs;
class SongOpeners;
class KeyboardHabits;
class Normalisation;
namespace song {
class SongPlayer;
}
class QueueSongTarget;
namespace playlist {
class Playlist;
}
class LanguageOption;
class ScoreSession;

class CoreApp final : private WindowEvents {
 public:
  CoreApp(ui::Dialogs& dialogs, ui::Pause& pause, AppFolder folder,
          LibraryChecks checks = LibraryChecks::real());
  ~CoreApp();

  frmMain& window() { return *window_; }
  AppContext& context() { return ctx_; }
  AppLifecycle& lifecycle() { return life_; }
  // Lyrics pane (Timer1), MIDI transport and controls, pause, position slider, TimTps and
  // the load button, wired to the window. Tests use these rather than making their own.
  MidiKaraoke& karaoke() { return *karaoke_; }
  // Audio songs: transport, key/tempo/volume controls, lyric source and clock, tempo.
  AudioPlayback& audio() { return *audio_; }
  // "SAVE MODIFY" and the songs' settings files.
  PerSongSettings& settings() { return *settings_; }
  // Reverb, compressor, equaliser and vocal remover.
  VoiceEffectsPanel& effects() { return *effects_; }
  // "Crea KPX File".
  PackageBuilderWindow& packageBuilder() { return *builder_; }
  // Song packages: preparation, track mix, package key and tempo, facts.
  PackageMix& packageMix() { return *package_; }
  // The spectrum display and the level window.
  Metering& metering() { return *metering_; }
  // "Print Lyrics" and the words window for a second screen.
  LyricsOutputs& lyricsOutputs() { return *lyricsOutputs_; }

  // The recorder: arming, count-in, captures, the end of a take, the mixdowns.
  VoiceRecording& recording() { return *recording_; }
  DigitalRecorder& digitalRecorder() { return *digital_; }
  // Files dropped on the window, "Recent songs", and the title naming the song.
  SongOpeners& openers() { return *openers_; }
  // The songs' loudness: the option, the store and the measuring beside the song.
  Normalisation& normalisation() { return *normalisation_; }
  // "Score": the singer's pitch over the lyrics and the score at a song's end.
  ScoreSession& score() { return *score_; }
  // The Playlist window: the song library and the queue.
  playlist::Playlist& playlist() { return *playlist_; }
  // Opzioni → "Language" and the command line's --lang.
  LanguageOption& language() { return *language_; }

  // Window initialisation and load, then show. False when start-up ended the program
  // (the window is never shown then).
  bool start();

 private:
  void keyDown(int key, Qt::KeyboardModifiers modifiers) override;
  bool mayClose() override;

  std::unique_ptr<frmMain> window_;
  AppContext ctx_;
  song::PhaseRecord phase_;  // until the song player reports its own phase
  // The window's one song player: made before the subsystems, gone after them.
  std::unique_ptr<song::SongPlayer> player_;
  AppLifecycle life_;
  std::unique_ptr<MidiKaraoke> karaoke_;  // declared last: goes before the window
  std::unique_ptr<AudioPlayback> audio_;  // its end notifications are karaoke_'s
  std::unique_ptr<PackageMix> package_;   // so are its
  std::unique_ptr<PerSongSettings> settings_;
  std::unique_ptr<VoiceEffectsPanel> effects_;
  std::unique_ptr<PackageBuilderWindow> builder_;
  std::unique_ptr<VoiceRecording> recording_;
  std::unique_ptr<DigitalRecorder> digital_;
  std::unique_ptr<AudioDeviceChoice> devices_;  // "Configura Scheda Audio"
  std::unique_ptr<Metering> metering_;
  std::unique_ptr<LyricsOutputs> lyricsOutputs_;  // follows karaoke_'s lyrics pane
  std::unique_ptr<KeyboardHabits> keys_;          // presses karaoke_'s and the others' buttons
  std::unique_ptr<SongOpeners> openers_;          // loads through karaoke_'s load button
  std::unique_ptr<Normalisation> normalisation_;  // "Normalise loudness"
  std::unique_ptr<QueueSongTarget> queueTarget_;  // loads through openers_
  std::unique_ptr<playlist::Playlist> playlist_;
  std::unique_ptr<ScoreSession> score_;       // over karaoke_'s and lyricsOutputs_'s panes
  std::unique_ptr<LanguageOption> language_;  // made last: its menu ends "Opzioni"
};

}  // namespace quorvel
