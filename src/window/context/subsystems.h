#pragma once
// What the handlers call in subsystems other than their own. Each interface belongs to
// this layer, the one its callers stand on; the shell plugs the real subsystems in. Until
// it does, a null implementation stands in and does what the program does without that
// subsystem, so no caller ever asks whether something is there.
#include <QString>
#include <cstdint>

#include "common/lyric_encoding.h"

namespace quorvel {

// One song kind's transport as the rest of the program drives it.
class SongTransport {
 public:
  virtual ~SongTransport() = default;
  // After a load, before play: what the kind builds ahead (the audio preparation).
  virtual void prepareSong() = 0;
  virtual void playSong() = 0;  // the kind's play button
  virtual void stopSong() = 0;  // the kind's stop button
  // The playing stream has reached its end (seen by the monitor).
  virtual void endSong() = 0;
  // The loaded song's lyrics read again with the song's lyric encoding (it was just chosen).
  virtual void rereadLyrics() {}
};

// The song package side: facts, track mix and package tempo.
class PackageSide {
 public:
  virtual ~PackageSide() = default;
  virtual void ClearKPX() = 0;     // forgets the loaded package's tracks
  virtual void KPXTagClear() = 0;  // empties the facts labels
  // The audio preparation's package part, after its common part.
  virtual void preparePackage() = 0;
  virtual void UpdatePosMTK() = 0;  // package length shown for the tempo in force
  // Slider2(index) moved while a package is the song.
  virtual void trackSliderChanged(int index) = 0;
  // The prepared package's lyrics (its LRC member, its source song's SYLT frame) read again
  // with the song's lyric encoding.
  virtual void rereadLyrics() {}
};

// The package builder window "Crea KPX File".
class PackageBuilder {
 public:
  virtual ~PackageBuilder() = default;
  // Shown modally on TMPK; returns when it is closed, true when a package was made.
  virtual bool showPackageBuilder() = 0;
};

// The voice recorder.
class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual void createEncoder() = 0;  // the encoder object made at window load
  // At play while armed: count-in and captures. Clears RecordArmed when cancelled.
  virtual void Encode_Wave() = 0;
  // Stop while armed. True when the click ends with the recording's own sequence.
  virtual bool FinishRecording(const QString& title) = 0;
  // The program ends: a capture under way stops, and its files are made whole.
  virtual void endTake() {}
  // Stop pressed while armed and no take runs yet: in a count-in the take ends there, before
  // play the arming is given up at once. True when the stop ends so.
  virtual bool stopWithoutTake() { return false; }
};

// Per-song settings files (SONGCUSTOM).
class SongSettings {
 public:
  virtual ~SongSettings() = default;
  virtual void modMidi() = 0;   // a MIDI song's settings, at play
  virtual void ModAudio() = 0;  // an audio song's settings, at play
  // A package's settings, when it is prepared for play and before its mixdown.
  virtual void ModMulti() = 0;
  // The neutral key, tempo and equaliser controls, with one song kind's key and tempo
  // set shown: at a MIDI load, at the package preparation, at audio play.
  virtual void resetMidiNeutral() = 0;
  virtual void resetPackageNeutral() = 0;
  virtual void resetAudioNeutral() = 0;
  // How the loaded song's 8-bit lyric text is decoded: the choice made for it in the
  // window or kept in its settings file; the standard rule without either.
  virtual LyricEncoding lyricEncoding() { return {}; }
};

// The effects applied to an audio song at play, and the equaliser button that the vocal
// remover and the per-song settings press after setting the band sliders.
class VoiceEffects {
 public:
  virtual ~VoiceEffects() = default;
  virtual void applyVocalRemover() = 0;   // Chkrem ticked at play
  virtual void applyBassBoost() = 0;      // bass boost and gain, both sliders
  virtual void Chkequalizer_Click() = 0;  // the voice equaliser to its other state
  // A package's Rev and Cmp boxes ticked before its play act on the tracks the play made.
  virtual void applyPackageBoxes() = 0;
};

// The lyrics pane of the window, which a song kind empties at its stop and end.
class LyricsPane {
 public:
  virtual ~LyricsPane() = default;
  virtual void clearPane() = 0;
};

// The level window of the recording input (the recorder opens it when it arms).
class LevelWindow {
 public:
  virtual ~LevelWindow() = default;
  // Shown without waiting; loaded first when it is not.
  virtual void showLevelWindow() = 0;
};

// The level a song plays at: a gain on its stream, decided when the song was loaded, so
// it never changes while the song plays.
class SongLevel {
 public:
  virtual ~SongLevel() = default;
  // The loaded song's stream is made and has not played yet.
  virtual void levelStream(uint32_t stream) = 0;
};

// The Playlist window: the song library and the queue.
class PlaylistView {
 public:
  virtual ~PlaylistView() = default;
  // The "Playlist" button has set or cleared PlaylistShown.
  virtual void showPlaylist(bool shown) = 0;
};

// Stand-ins while a subsystem is absent: they do nothing and refuse nothing.
struct NullTransport final : SongTransport {
  void prepareSong() override {}
  void playSong() override {}
  void stopSong() override {}
  void endSong() override {}
};
struct NullPackageSide final : PackageSide {
  void ClearKPX() override {}
  void KPXTagClear() override {}
  void preparePackage() override {}
  void UpdatePosMTK() override {}
  void trackSliderChanged(int) override {}
};
struct NullPackageBuilder final : PackageBuilder {
  bool showPackageBuilder() override { return false; }
};
struct NullRecorder final : Recorder {
  void createEncoder() override {}
  void Encode_Wave() override {}
  // Without a recorder the stop click goes on as for a song that was not recorded.
  bool FinishRecording(const QString&) override { return false; }
};
struct NullSongSettings final : SongSettings {
  void modMidi() override {}
  void ModAudio() override {}
  void ModMulti() override {}
  void resetMidiNeutral() override {}
  void resetPackageNeutral() override {}
  void resetAudioNeutral() override {}
};
struct NullVoiceEffects final : VoiceEffects {
  void applyVocalRemover() override {}
  void applyBassBoost() override {}
  void Chkequalizer_Click() override {}
  void applyPackageBoxes() override {}
};
struct NullLevelWindow final : LevelWindow {
  void showLevelWindow() override {}
};
struct NullSongLevel final : SongLevel {
  void levelStream(uint32_t) override {}
};
struct NullPlaylistView final : PlaylistView {
  void showPlaylist(bool) override {}
};

// The subsystems one window's handlers reach. Never null: the shell replaces the
// stand-ins with what it builds, and puts them back before those go.
class Subsystems {
 public:
  SongTransport& midi() const { return *midi_; }
  SongTransport& audio() const { return *audio_; }
  // The transport of a song kind: MIDI songs have their own, the others share the audio one.
  SongTransport& transportFor(bool midiSong) const { return midiSong ? *midi_ : *audio_; }
  PackageSide& package() const { return *package_; }
  PackageBuilder& packageBuilder() const { return *packageBuilder_; }
  Recorder& recorder() const { return *recorder_; }
  SongSettings& settings() const { return *settings_; }
  VoiceEffects& effects() const { return *effects_; }
  LevelWindow& levelWindow() const { return *levelWindow_; }
  SongLevel& songLevel() const { return *songLevel_; }
  PlaylistView& playlist() const { return *playlist_; }

  // A null argument puts the stand-in back.
  void plugMidi(SongTransport* t) { midi_ = t ? t : &nullMidi_; }
  void plugAudio(SongTransport* t) { audio_ = t ? t : &nullAudio_; }
  void plugPackage(PackageSide* p) { package_ = p ? p : &nullPackage_; }
  void plugPackageBuilder(PackageBuilder* b) { packageBuilder_ = b ? b : &nullPackageBuilder_; }
  void plugRecorder(Recorder* r) { recorder_ = r ? r : &nullRecorder_; }
  void plugSettings(SongSettings* s) { settings_ = s ? s : &nullSettings_; }
  void plugEffects(VoiceEffects* e) { effects_ = e ? e : &nullEffects_; }
  void plugLevelWindow(LevelWindow* l) { levelWindow_ = l ? l : &nullLevelWindow_; }
  void plugSongLevel(SongLevel* l) { songLevel_ = l ? l : &nullSongLevel_; }
  void plugPlaylist(PlaylistView* p) { playlist_ = p ? p : &nullPlaylist_; }

  Subsystems() = default;
  Subsystems(const Subsystems&) = delete;
  Subsystems& operator=(const Subsystems&) = delete;

 private:
  NullTransport nullMidi_, nullAudio_;
  NullPackageSide nullPackage_;
  NullPackageBuilder nullPackageBuilder_;
  NullRecorder nullRecorder_;
  NullSongSettings nullSettings_;
  NullVoiceEffects nullEffects_;
  NullLevelWindow nullLevelWindow_;
  NullSongLevel nullSongLevel_;
  NullPlaylistView nullPlaylist_;
  SongTransport* midi_ = &nullMidi_;
  SongTransport* audio_ = &nullAudio_;
  PackageSide* package_ = &nullPackage_;
  PackageBuilder* packageBuilder_ = &nullPackageBuilder_;
  Recorder* recorder_ = &nullRecorder_;
  SongSettings* settings_ = &nullSettings_;
  VoiceEffects* effects_ = &nullEffects_;
  LevelWindow* levelWindow_ = &nullLevelWindow_;
  SongLevel* songLevel_ = &nullSongLevel_;
  PlaylistView* playlist_ = &nullPlaylist_;
};

}  // namespace quorvel
