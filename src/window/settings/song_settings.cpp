/*
 * Carries the settings of one song between the window's controls and a text file named after that
 * song. Saving reads the sliders and boxes, lets the settings module lay them out, adds the lyric
 * encoding and replaces the file in one step. Applying goes the other way: the file is parsed into
 * optional values, and those present are put on the controls, whose handlers act on the song, with
 * direct BASS calls where a handler may not run. The reset methods put the controls at neutral
 * first, so they belong before the apply methods, not after. The lyric encoding is kept per song
 * path and looked up again when that path changes.
 */
#include "window/settings/song_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>

#include "appdata/file_names.h"
#include "appdata/sound_font_path.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "common/text_codec.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

// Counted from zero, like the channel loop in modMidi, so this is the fourth MIDI channel.
constexpr DWORD kMelodyChannel = 3;
// ModMulti can address Check1 at the track count itself, so that array needs one entry more than
// this.
constexpr int kMaxTracks = 3;
constexpr int kKeyWaitMs = 1000;      // the MIDI stream settles before it is transposed
constexpr int kPackageWaitMs = 1500;  // the track mix settles before the effects go on

// A control the window does not have counts as 0, so saving still writes a complete layout.
int valueOf(const Slider* s) {
  return s ? s->value() : 0;
}
int tickedOf(const QAbstractButton* b) {
  return b && b->isChecked() ? 1 : 0;
}
// `v` as the slider can hold it.
int inRange(const Slider* s, int v) {
  // For example 15 on a slider from 0 to 10 gives 10. Without a slider there is no range to
  // respect and the value passes as it is.
  return s ? std::clamp(v, s->minimum(), s->maximum()) : v;
}
void setSlider(Slider* s, int v) {
  if (s) s->setValue(v);  // its change handler runs when the value changes
}
void setText(QLabel* l, const QString& text) {
  if (l) l->setText(text);
}
// A box set by code runs its click handler, as a change of its value does in this window,
// whether or not the singer could reach it now.
void setTicked(QAbstractButton* box, bool on) {
  if (!box || box->isChecked() == on) return;
  // QAbstractButton::setChecked does not emit clicked, so the signal is sent by hand. The state is
  // set first because the handler may look at the box.
  box->setChecked(on);
  emit box->clicked(on);
}

void setTrackAttribute(HSTREAM track, DWORD attribute, float value) {
  if (track) BASS_ChannelSetAttribute(track, attribute, value);
}

// The count bounds the loops over Slider2, Check1 and TrackStreams. A negative count becomes 0 and
// those loops do nothing.
int trackCount(const PlayerState& s) {
  return std::clamp(int(s.Tracks.TrackCount), 0, kMaxTracks);
}

}  // namespace

PerSongSettings::PerSongSettings(AppContext& ctx) : ctx_(ctx) {}

void PerSongSettings::connectSignals() {
  Controls* c = ctx_.controls;
  if (c && c->CmdMidi)
    QObject::connect(c->CmdMidi, &QPushButton::clicked, &guard_, [this] { CmdMidi_Click(); });
  // QActionGroup::triggered does not fire on setChecked, so showLyricEncoding can move the mark
  // without landing in chooseLyricEncoding.
  if (c && c->LyricEncodings)
    QObject::connect(c->LyricEncodings, &QActionGroup::triggered, &guard_,
                     [this](QAction* a) { chooseLyricEncoding(a->data().toString()); });
}

// ---- lyric encoding -------------------------------------------------------------------------

LyricEncoding PerSongSettings::storedLyricEncoding(const QString& songPath) {
  if (songPath.isEmpty()) return {};
  const QString file = settingsFile(GetFileName(songPath));
  // A song without a settings file is the normal case and gets the default encoding without a
  // message.
  if (!QFileInfo(file).isFile()) return {};
  // A file that cannot be read is reported when the song plays and its settings are applied.
  const std::optional<QByteArray> data = readRegularFile(file, settings::kMaxSettingsBytes);
  if (!data) return {};
  const std::optional<QString> name = settings::readLyricEncoding(*data);
  if (!name) return {};
  // A name that is known ends here. An unknown one is reported and read as the default, and the
  // file keeps the name until the next save.
  if (const std::optional<LyricEncoding> e = LyricEncoding::fromName(*name)) return *e;
  const QString text = QStringLiteral(
                           "The song's settings file %1 names the lyric encoding \"%2\", which "
                           "this player does not know.\r\nThe lyrics are read by the standard "
                           "rule; the file is unchanged.")
                           .arg(QDir::toNativeSeparators(file), *name);
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
  ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  return {};
}

void PerSongSettings::showLyricEncoding() {
  Controls* c = ctx_.controls;
  if (!c || !c->LyricEncodings) return;
  for (QAction* a : c->LyricEncodings->actions())
    if (a->data().toString() == lyricEncoding_.name()) a->setChecked(true);
}

LyricEncoding PerSongSettings::lyricEncoding() {
  const QString& song = ctx_.state.SongPath;
  // The path is the cache key: while it stays the same, a menu choice survives repeated calls and
  // the file is not read again.
  if (song != encodingSong_) {
    // Stored before the lookup, so a call that returns here while the lookup's message is up does
    // not start a second one.
    encodingSong_ = song;
    lyricEncoding_ = storedLyricEncoding(song);
    showLyricEncoding();
  }
  return lyricEncoding_;
}

// The cached encoding is brought up to the loaded song before the choice is stored. If a.mp3 were
// still the cached song while b.mp3 is loaded, the next lyricEncoding() would see a new path and
// overwrite the choice with the stored one.
void PerSongSettings::chooseLyricEncoding(const QString& name) {
  const PlayerState& s = ctx_.state;
  lyricEncoding();  // the loaded song's, should it have changed since
  const std::optional<LyricEncoding> chosen = LyricEncoding::fromName(name);
  // The click may already have moved the menu's mark, so a choice that cannot be used has to put
  // it back.
  if (s.SongPath.isEmpty() || !chosen) {
    showLyricEncoding();
    return;
  }
  lyricEncoding_ = *chosen;
  // The lyrics of a song that is playing are not replaced under the highlighter: every
  // play reads them anew.
  const DWORD state = s.PlayChannel ? BASS_ChannelIsActive(s.PlayChannel) : BASS_ACTIVE_STOPPED;
  // The choice is already in lyricEncoding_ at this point, so returning early delays its effect
  // without losing it.
  if (state == BASS_ACTIVE_PLAYING || state == BASS_ACTIVE_PAUSED) return;
  ctx_.subsystems.transportFor(songKind(s.SongPath) == SongKind::Midi).rereadLyrics();
}

QString PerSongSettings::settingsFile(const QString& songFileName) const {
  // The song's extension stays in the name, so a.mp3 and a.mid keep separate settings.
  return findNoCase(ctx_.folder.folder(kSongCustom), songFileName + QStringLiteral(".txt"));
}

// ---- saving ---------------------------------------------------------------------------------

void PerSongSettings::CmdMidi_Click() {
  const PlayerState& s = ctx_.state;
  if (s.SongPath.isEmpty()) return;
  bool saved = false;
  // Tested before the kind of SongPath, so a prepared package is saved in the package layout
  // whatever SongPath is. The last three letters decide, in either case.
  if (s.PreparedPath.right(3).toUpper() == QLatin1String("KPX")) {
    saved = SaveMulti();
  } else if (songKind(s.SongPath) != SongKind::Midi) {
    saved = SaveAudio();
  } else {
    // The result is dropped because a failed write has already been reported by save().
    SaveMidi();  // a MIDI song is saved without a word
    return;
  }
  if (saved)
    ctx_.dialogs.msgBox(QStringLiteral("Done!"), ui::MsgButtons::Ok, ui::MsgIcon::Question);
}

bool PerSongSettings::save(const QString& songPath, const QByteArray& layout) {
  const QString folder = ctx_.folder.folder(kSongCustom);
  QDir().mkpath(folder);  // a folder removed since start-up comes back
  const QString target = settingsFile(GetFileName(songPath));
  const LyricEncoding lyrics = lyricEncoding();
  // The encoding line follows the layout and is left out for the standard encoding. As the whole
  // file is replaced, going back to Standard also removes a line saved earlier.
  const QByteArray bytes =
      lyrics.isStandard() ? layout : layout + settings::lyricEncodingLine(lyrics.name());
  QString why;
  if (writeFileAtomically(target, bytes, &why)) return true;
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(why));
  ctx_.dialogs.msgBox(QStringLiteral("The song's settings could not be saved: %1\r\n"
                                     "The previous settings file is unchanged.")
                          .arg(why),
                      ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  return false;
}

bool PerSongSettings::SaveMidi() {
  const Controls* c = ctx_.controls;
  if (!c) return false;
  const PlayerState& s = ctx_.state;
  settings::MidiSettings m;
  m.soundFontPath = s.SoundFontPath;
  m.tempo = valueOf(c->SldTempo);
  m.key = valueOf(c->Vscroll1);
  // The slider runs opposite to the volume: position 3 is saved as 7, and modMidi turns 7 back
  // into position 3.
  m.volume = 10 - valueOf(c->Sldvol);
  for (int i = 0; i < settings::kBands; ++i) m.eq[size_t(i)] = valueOf(c->SldEq[size_t(i)]);
  // Taken from the player state, where modMidi also stores it, and not from a control.
  m.melodyVolume = s.MelodyVolume;
  return save(s.SongPath, settings::writeMidi(m));
}

bool PerSongSettings::SaveAudio() {
  const Controls* c = ctx_.controls;
  if (!c) return false;
  const PlayerState& s = ctx_.state;
  settings::AudioSettings a;
  a.eqOn = s.EqOn;
  a.vocalRemover = tickedOf(c->Chkrem);
  // In SldMp3, index 0 is the key and index 1 the tempo; ModAudio and resetNeutral rely on the
  // same order.
  a.tempo = valueOf(c->SldMp3[1]);
  a.key = valueOf(c->SldMp3[0]);
  a.volume = valueOf(c->SldVolume);
  for (int i = 0; i < settings::kBands; ++i) a.eq[size_t(i)] = valueOf(c->SldEq[size_t(i)]);
  return save(s.SongPath, settings::writeAudio(a));
}

bool PerSongSettings::SaveMulti() {
  const Controls* c = ctx_.controls;
  if (!c) return false;
  const PlayerState& s = ctx_.state;
  settings::PackageSettings p;
  p.eqOn = s.EqOn;
  p.tempo = valueOf(c->Hstempo);
  // Despite its name HscrollTempo holds the key; the tempo is in Hstempo.
  p.key = valueOf(c->HscrollTempo);
  p.master = valueOf(c->Slider1);
  for (int i = 0; i < settings::kBands; ++i) p.eq[size_t(i)] = valueOf(c->SldEq[size_t(i)]);
  // One entry per loaded track. ModMulti gives the reader its own track count, so both sides must
  // count through trackCount().
  for (int i = 0; i < trackCount(s); ++i)
    p.tracks.push_back({valueOf(c->Slider2[size_t(i)]), tickedOf(c->Check1[size_t(i)])});
  // When applied, this 0 unticks the box of the count-in track, whatever was saved for that track
  // itself.
  p.countIn = 0;
  p.compressorOn = tickedOf(c->Chkphaser);
  p.compressorGain = valueOf(c->Sldphaser[1]);
  p.volume = valueOf(c->SldVolume);
  p.reverbOn = tickedOf(c->ChkRev);
  p.reverbLevel = valueOf(c->Sldrev);
  return save(s.PreparedPath, settings::writePackage(p));
}

// ---- applying -------------------------------------------------------------------------------

std::optional<QByteArray> PerSongSettings::readApplied(const QString& songPath, QString* file) {
  // The file name is handed back even when reading fails. On nullopt the apply methods return
  // before touching a control.
  const PlayerState& s = ctx_.state;
  // The play buttons name the file by SongFileName just before they call here.
  *file = settingsFile(s.SongFileName.isEmpty() ? GetFileName(songPath) : s.SongFileName);
  QString why;
  std::optional<QByteArray> data = readRegularFile(*file, settings::kMaxSettingsBytes, &why);
  if (!data) {
    std::fprintf(stderr, "quorvel: %s\n", qPrintable(why));
    ctx_.dialogs.msgBox(QStringLiteral("The song's settings cannot be read: %1\r\n"
                                       "The song plays with the settings it has now.")
                            .arg(why),
                        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  }
  return data;
}

// An empty fault means the file was read to its end. The apply methods call this last, so what the
// message says about applied settings is true by the time it appears.
void PerSongSettings::reportFault(const QString& file, const QString& fault) {
  if (fault.isEmpty()) return;
  const QString text = QStringLiteral(
                           "The song's settings file %1 could not be read to its end: %2.\r\n"
                           "The settings before that are applied; the others keep their "
                           "current values.")
                           .arg(QDir::toNativeSeparators(file), fault);
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
  ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
}

void PerSongSettings::useSoundFont(const QString& path) {
  PlayerState& s = ctx_.state;
  HSOUNDFONT font = BASS_MIDI_FontInit(localFileName(path).constData(), 0);
  if (!font) {
    const QString fallback = defaultSoundFontPath(ctx_.folder);
    font = BASS_MIDI_FontInit(localFileName(fallback).constData(), 0);
  }
  // With neither font the one in use stays: a song without a font would be silent.
  if (!font) return;
  // The old font goes after the new one is in: a file both name stays loaded.
  if (s.SoundFont && s.SoundFont != font) BASS_MIDI_FontFree(s.SoundFont);
  s.SoundFont = font;
  // The path asked for is kept even when the fallback font was loaded, so a later SaveMidi writes
  // the song's own choice back.
  s.SoundFontPath = path;
  // Preset -1 takes all presets of the font, and bank 0 leaves its bank numbers unshifted.
  const BASS_MIDI_FONT entry{font, -1, 0};
  // Handle 0 sets the default for streams created later; a stream that already exists is given the
  // font separately below.
  BASS_MIDI_StreamSetFonts(0, &entry, 1);
  if (const HSTREAM ch = s.PlayChannel) BASS_MIDI_StreamSetFonts(ch, &entry, 1);
}

// A band the file did not reach has no value and leaves its slider where it is. The caller must
// have checked that the controls exist.
void PerSongSettings::setBands(const settings::Bands& eq) {
  Controls* c = ctx_.controls;
  for (size_t i = 0; i < eq.size(); ++i)
    if (eq[i]) setSlider(c->SldEq[i], *eq[i]);
}

void PerSongSettings::modMidi() {
  Controls* c = ctx_.controls;
  if (!c) return;
  PlayerState& s = ctx_.state;
  QString file;
  const std::optional<QByteArray> data = readApplied(s.SongPath, &file);
  if (!data) return;
  const settings::MidiSettings m = settings::readMidi(*data);

  // The font comes before the volume, because the volume is set on the font handle and would
  // otherwise go to the font being replaced.
  if (m.soundFontPath) useSoundFont(*m.soundFontPath);
  if (m.tempo) {
    setSlider(c->SldTempo, *m.tempo);
    s.TempoFromSettings = true;
  }
  if (m.volume) {
    // As much of it as the volume slider can show, so slider and font agree.
    const int v = c->Sldvol ? 10 - inRange(c->Sldvol, 10 - *m.volume) : *m.volume;
    // With a slider from 0 to 10, a saved 7 gives position 3 and font volume 0.7, while a saved 15
    // is held at position 0 and gives 1.0. The font is set directly because a slider already in
    // place runs no handler.
    BASS_MIDI_FontSetVolume(s.SoundFont, float(v) / 10.0f);
    setSlider(c->Sldvol, 10 - v);
    if (c->TextR) c->TextR->setText(QString::number(v));
  }
  setBands(m.eq);
  if (m.key) {
    const int k = inRange(c->Vscroll1, *m.key);
    ctx_.pause.wait(kKeyWaitMs);
    // Channel 9 is the drum channel, where a note selects an instrument, so it is not transposed.
    // BASS takes 100 as no transposition: a key of 2 sends 98, two semitones down.
    for (DWORD ch = 0; ch < 16; ++ch)
      if (ch != 9) BASS_MIDI_StreamEvent(s.PlayChannel, ch, MIDI_EVENT_TRANSPOSE, DWORD(100 - k));
    setSlider(c->Vscroll1, k);
    setText(c->LblPitch, QString::number(k));
  }
  if (m.melodyVolume) {
    // The saved number works as a switch. A stored 64 turns the melody on at 127, and a later save
    // then writes 127.
    const bool on = *m.melodyVolume != 0;
    setOn(on ? c->CmdOff : c->CmdOn, true);
    if (ctx_.phase) ctx_.phase->setMelodyOn(on);
    s.MelodyVolume = on ? 127 : 0;
    s.MelodyChannel = int16_t(kMelodyChannel);
    BASS_MIDI_StreamEvent(s.PlayChannel, kMelodyChannel, MIDI_EVENT_VOLUME, DWORD(s.MelodyVolume));
  }
  reportFault(file, m.fault);
}

void PerSongSettings::ModAudio() {
  Controls* c = ctx_.controls;
  if (!c) return;
  QString file;
  const std::optional<QByteArray> data = readApplied(ctx_.state.SongPath, &file);
  if (!data) return;
  const settings::AudioSettings a = settings::readAudio(*data);

  // A saved 0 does not untick the box; it stays as the singer left it.
  if (a.vocalRemover && *a.vocalRemover == 1) setTicked(c->Chkrem, true);
  if (a.tempo) setSlider(c->SldMp3[1], *a.tempo);
  if (a.key) setSlider(c->SldMp3[0], *a.key);
  if (a.volume) setSlider(c->SldVolume, *a.volume);
  setBands(a.eq);  // the equaliser itself stays as it is
  reportFault(file, a.fault);
}

void PerSongSettings::ModMulti() {
  Controls* c = ctx_.controls;
  if (!c) return;
  PlayerState& s = ctx_.state;
  QString file;
  // SaveMulti files a package under PreparedPath, so that name is preferred here too. It matters
  // when SongFileName is empty.
  const QString package = s.PreparedPath.isEmpty() ? s.SongPath : s.PreparedPath;
  const std::optional<QByteArray> data = readApplied(package, &file);
  if (!data) return;
  const int n = trackCount(s);
  // The loop over the tracks below indexes p.tracks up to n without a check, so the reader must
  // return at least n entries.
  const settings::PackageSettings p = settings::readPackage(*data, n);
  const auto& tracks = s.Tracks.TrackStreams;

  // The equaliser state of line 4 is left to the button's click below, which always ends
  // with the equaliser on.
  if (p.tempo) {
    for (int i = 0; i < n; ++i) {
      setSlider(c->Hstempo, *p.tempo);
      // The value is read back from the slider, so the track gets what the slider could hold: a
      // saved 80 on a slider ending at 50 sends 50. BASS_FX takes this tempo as a percentage
      // change.
      setTrackAttribute(tracks[size_t(i)], BASS_ATTRIB_TEMPO, float(valueOf(c->Hstempo)));
    }
    setText(c->LbltKTM, QString::number(valueOf(c->Hstempo)) + QLatin1Char('%'));
  }
  if (p.key) {
    for (int i = 0; i < n; ++i) {
      setSlider(c->HscrollTempo, *p.key);
      setTrackAttribute(tracks[size_t(i)], BASS_ATTRIB_TEMPO_PITCH,
                        float(valueOf(c->HscrollTempo)));
    }
    setText(c->LblToneM, QString::number(valueOf(c->HscrollTempo)));
  }
  if (p.master) {
    setSlider(c->Slider1, *p.master);
    // The slider counts down from full volume: position 20 gives 0.80.
    BASS_ChannelSetAttribute(s.PlayChannel, BASS_ATTRIB_VOL,
                             float(100 - valueOf(c->Slider1)) / 100.0f);
    if (c->TextR) c->TextR->setText(QString::number(valueOf(c->Slider1)));
  }
  setBands(p.eq);
  // A file cut off within the bands sets those it has but does not switch the equaliser on.
  if (std::all_of(p.eq.begin(), p.eq.end(), [](const auto& b) { return b.has_value(); })) {
    // The click is a toggle. With EqOn still true from before, it would switch the equaliser off.
    s.EqOn = false;
    ctx_.subsystems.effects().Chkequalizer_Click();  // on, with the bands just set
  }
  for (int i = 0; i < n; ++i) {
    const settings::TrackSettings& t = p.tracks[size_t(i)];
    if (t.volume) {
      Slider* slider = c->Slider2[size_t(i)];
      setSlider(slider, *t.volume);
      // Not the slider's own formula: the track plays at value / 127 until the slider moves.
      setTrackAttribute(tracks[size_t(i)], BASS_ATTRIB_VOL, float(valueOf(slider)) / 127.0f);
    }
    // A saved 1 does nothing here, so a box that is already unticked stays unticked.
    if (t.on && *t.on == 0) setTicked(c->Check1[size_t(i)], false);
  }
  if (p.countIn) {
    int j = n;  // the box after the last track when no track is a count-in
    // Letter case does not matter and the label need only start with the word, so "CountIn 2"
    // matches. With several matches the last one wins.
    for (int i = 0; i < n; ++i)
      if (const Label* l = c->Label3[size_t(i)];
          l && upperOneToOne(l->text()).startsWith(QLatin1String("COUNTIN")))
        j = i;
    // Comes after the track loop, so it overrides the tick just set for that track. Values other
    // than 1 untick the box.
    setTicked(c->Check1[size_t(j)], *p.countIn == 1);
    ctx_.pause.wait(kPackageWaitMs);
  }
  if (p.compressorOn && p.compressorGain && *p.compressorOn == 1) {
    setOn(c->Sldphaser[1], true);
    // The gain is set before the box is ticked, so the box's click handler finds the new gain on
    // the slider.
    setSlider(c->Sldphaser[1], *p.compressorGain);
    setTicked(c->Chkphaser, true);
    setShown(c->Chkphaser, true);
    setShown(c->LblComp, true);
  }
  // Slider1 set the volume of this same channel above. With both values in the file this one
  // stands: a master of 20 gives 0.80, then a volume of 50 leaves 0.50.
  if (p.volume) {
    setSlider(c->SldVolume, *p.volume);
    BASS_ChannelSetAttribute(s.PlayChannel, BASS_ATTRIB_VOL,
                             float(100 - valueOf(c->SldVolume)) / 100.0f);
  }
  // Like the compressor, this needs both the switch and the level, so a file that ends between
  // them leaves the reverb untouched.
  if (p.reverbOn && p.reverbLevel && *p.reverbOn == 1) {
    setOn(c->Sldrev, true);
    setSlider(c->Sldrev, *p.reverbLevel);
    setTicked(c->ChkRev, true);
    setShown(c->ChkRev, true);
    setShown(c->LblRev, true);
  }
  reportFault(file, p.fault);
}

// ---- neutral controls -----------------------------------------------------------------------

void PerSongSettings::resetNeutral() {
  // Used without a null check, which the three reset methods make before they call.
  Controls* c = ctx_.controls;
  PlayerState& s = ctx_.state;
  setSlider(c->SldMp3[0], 0);
  setText(c->LblTone, QStringLiteral("0"));
  setSlider(c->SldMp3[1], 0);
  setText(c->Lbltmp, QStringLiteral("0%"));
  setSlider(c->Vscroll1, 0);
  setText(c->LblPitch, QStringLiteral("0"));
  // The neutral position of this slider is 10, unlike the other tempo sliders, and it is shown as
  // 0%.
  setSlider(c->SldTempo, 10);
  setText(c->LblTempo, QStringLiteral("0%"));
  setSlider(c->Hstempo, 0);
  setText(c->LbltKTM, QStringLiteral("0%"));
  setSlider(c->HscrollTempo, 0);
  setText(c->LblToneM, QStringLiteral("0"));

  s.EqOn = false;
  if (ctx_.phase) ctx_.phase->changed();  // the equaliser's lamp goes out
  // The caption says what the next click does: switch it on.
  if (c->Chkequalizer) c->Chkequalizer->setText(ui::tr("EQ/ON"));
  for (int i = 0; i < settings::kBands; ++i) {
    setSlider(c->SldEq[size_t(i)], 0);
    BASS_BFX_PEAKEQ band{};
    band.lBand = i;
    // Reading the band first fills in its other parameters, so that writing it back changes the
    // gain alone. The effect is set directly because a slider already at 0 runs no handler.
    if (s.EqFx && BASS_FXGetParameters(s.EqFx, &band)) {
      band.fGain = 0;
      BASS_FXSetParameters(s.EqFx, &band);
    }
  }
}

namespace {

// The key and tempo controls of one song kind. The pointers are borrowed from Controls; nothing
// here owns a widget.
struct KeyTempoSet {
  QWidget* key;
  QWidget* keyLabel;
  QWidget* tempo;
  QWidget* tempoLabel;
};

// Shows `shown` and hides the other two sets.
void showOnly(const KeyTempoSet& shown, std::initializer_list<KeyTempoSet> hidden) {
  // Hiding comes first, so that two sets do not stand side by side while they are exchanged.
  for (const KeyTempoSet& h : hidden)
    for (QWidget* w : {h.key, h.keyLabel, h.tempo, h.tempoLabel}) setShown(w, false);
  for (QWidget* w : {shown.key, shown.keyLabel, shown.tempo, shown.tempoLabel}) setShown(w, true);
}

// The values fill KeyTempoSet by position, so they must keep the order key, key label, tempo,
// tempo label.
KeyTempoSet midiSet(const Controls& c) {
  return {c.Vscroll1, c.LblPitch, c.SldTempo, c.LblTempo};
}
KeyTempoSet audioSet(const Controls& c) {
  return {c.SldMp3[0], c.LblTone, c.SldMp3[1], c.Lbltmp};
}
KeyTempoSet packageSet(const Controls& c) {
  return {c.HscrollTempo, c.LblToneM, c.Hstempo, c.LbltKTM};
}

}  // namespace

// All three kinds are put at neutral, including the sets about to be hidden, so no value of the
// last song waits in a hidden slider. Calling this after modMidi would wipe the key and tempo just
// applied.
void PerSongSettings::ResetMidiControls() {
  if (!ctx_.controls) return;
  resetNeutral();
  const Controls& c = *ctx_.controls;
  showOnly(midiSet(c), {audioSet(c), packageSet(c)});
}

void PerSongSettings::ResetPackageControls() {
  if (!ctx_.controls) return;
  resetNeutral();
  const Controls& c = *ctx_.controls;
  showOnly(packageSet(c), {audioSet(c), midiSet(c)});
}

void PerSongSettings::ResetAudioControls() {
  if (!ctx_.controls) return;
  resetNeutral();
  const Controls& c = *ctx_.controls;
  showOnly(audioSet(c), {midiSet(c), packageSet(c)});
}

}  // namespace quorvel
