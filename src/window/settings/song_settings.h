#pragma once
// "SAVE MODIFY" (CmdMidi) and the song's settings applied before it plays: the window side
// of the settings files in SONGCUSTOM. Values read from a file are set on the controls, so
// each control's own handler acts on the song as when the singer moves it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "settings/settings_file.h"
#include "window/context/subsystems.h"

namespace quorvel {

struct AppContext;

inline const QString kSongCustom = QStringLiteral("SONGCUSTOM");

class PerSongSettings final : public SongSettings {
 public:
  explicit PerSongSettings(AppContext& ctx);

  void connectSignals();  // CmdMidi, the lyric encodings of "Opzioni"

  // Saves the current song's settings in its kind's layout ("Done!" after an audio song
  // or a package).
  void CmdMidi_Click();
  // Each writes the current song's file, replacing the one there. When the file cannot be
  // written a message says why and the old file stays as it was; false then.
  bool SaveMidi();
  bool SaveAudio();
  bool SaveMulti();

  // Each reads the current song's file (SongFileName in SONGCUSTOM) and sets the controls
  // from it. A file cut short or holding a wrong value applies what comes before the fault,
  // leaves the rest as it is and says so in a message.
  void modMidi() override;
  void ModAudio() override;
  void ModMulti() override;

  // Key, tempo and equaliser controls to neutral, and the key and tempo set of one song kind
  // shown. The equaliser's bands go to 0 dB; no effect is removed.
  void ResetMidiControls();
  void ResetPackageControls();
  void ResetAudioControls();
  void resetMidiNeutral() override { ResetMidiControls(); }
  void resetPackageNeutral() override { ResetPackageControls(); }
  void resetAudioNeutral() override { ResetAudioControls(); }

  // The settings file of a song file name ("a.mp3" -> SONGCUSTOM/a.mp3.txt), matched
  // without regard to case.
  QString settingsFile(const QString& songFileName) const;

  // The loaded song's lyric encoding: chosen in the menu since it was loaded, else the one
  // its settings file keeps, else Standard. A song loaded anew is looked up in its file
  // and shown in the menu; a choice not saved lasts while the song stays the loaded one.
  LyricEncoding lyricEncoding() override;
  // A lyric encoding picked in the menu: the loaded song's lyrics are read again with it at
  // once, or, while the song plays or is paused, at its next play. Without a song the menu
  // goes back to Standard.
  void chooseLyricEncoding(const QString& name);

 private:
  bool save(const QString& songPath, const QByteArray& layout);
  // The bytes of the file applied for a song whose own path is `songPath`; nullopt (with
  // a message) when it cannot be read.
  std::optional<QByteArray> readApplied(const QString& songPath, QString* file);
  void reportFault(const QString& file, const QString& fault);
  void useSoundFont(const QString& path);
  void setBands(const settings::Bands& eq);
  void resetNeutral();
  LyricEncoding storedLyricEncoding(const QString& songPath);
  void showLyricEncoding();

  AppContext& ctx_;
  QString encodingSong_;  // the song lyricEncoding_ belongs to
  LyricEncoding lyricEncoding_;
  QObject guard_;  // the control connections go with this object
};

}  // namespace quorvel
