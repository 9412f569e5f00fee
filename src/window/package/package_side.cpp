/*
 * Prepares a song package and drives it while it plays. preparePackage is made for two runs: with
 * StreamReady set it extracts the package, opens the mixer, shows the length and stops; the next
 * run repeats that and goes on into startPrepared, which applies the song's settings and starts
 * the channel. Both runs pass through Decrypt, which fills tracks_ and sets up the track table in
 * ctx_.state that the sliders, the length and the lyrics then use. lengthSeconds_ keeps the length
 * at the mix's own tempo, from which UpdatePosMTK derives the time shown.
 */
#include "window/package/package_side.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>

#include "appdata/file_names.h"
#include "common/item_list.h"
#include "package/audible_tracks.h"
#include "package/package_clock.h"
#include "package/package_facts.h"
#include "package/package_files.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song/package_song.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "song/stream_notifications.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"

namespace quorvel {

namespace {

constexpr int kClearedSlider = 50;  // where ClearKPX leaves the track sliders

// Pads to two places but never cuts: 5 gives "05", 123 stays "123".
QString twoDigits(long long v) {
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
// Minutes are not split into hours: 3725 seconds give "62:05".
QString minutesSeconds(long long seconds) {
  return QString::number(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}
bool isPackage(const QString& path) {
  return !path.isEmpty() && songKind(path) == SongKind::Package;
}
// The file name without its last four characters (".KPX").
QString withoutExtension(const QString& path) {
  // The last four characters go whatever they are: "SONG.KPX" gives "SONG", and a name of four
  // characters or fewer gives an empty string.
  const QString name = GetFileName(path);
  return name.left(std::max<qsizetype>(0, name.size() - 4));
}
void setText(QLabel* l, const QString& text) {
  if (l) l->setText(text);
}
void setValue(QSlider* s, int v) {
  if (s) s->setValue(v);
}
void setTicked(QCheckBox* b, bool on) {
  if (b) b->setChecked(on);
}

}  // namespace

PackageMix::PackageMix(AppContext& ctx, AppLifecycle& life, song::StreamNotifications& ends)
    : ctx_(ctx), life_(life), ends_(ends) {}

// To be called once: every further call would add another set of connections, and one slider move
// would then run its handler more than once.
void PackageMix::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->Hstempo)
    QObject::connect(c->Hstempo, &QSlider::valueChanged, &guard_, [this] { Hstempo_Change(); });
  if (c->HscrollTempo)
    QObject::connect(c->HscrollTempo, &QSlider::valueChanged, &guard_,
                     [this] { HscrollTempo_Change(); });
  if (c->LbltKTM)
    QObject::connect(c->LbltKTM, &ui::Label::clicked, &guard_, [this] { LbltKTM_Click(); });
  if (c->LblToneM)
    QObject::connect(c->LblToneM, &ui::Label::clicked, &guard_, [this] { LblToneM_Click(); });
}

void PackageMix::clearLyricsPane() {
  if (Controls* c = ctx_.controls; c && c->Picture3) {
    c->Picture3->clear();
    c->Picture3->refresh();
  }
}

void PackageMix::startLyricTimers() {
  if (Controls* c = ctx_.controls) {
    start(c->Timer1);
    start(c->tmrSYLTmp3);
  }
}

// ---- package display -------------------------------------------------------------------

void PackageMix::ClearKPX() {
  PlayerState& s = ctx_.state;
  // The tracks of the package before go now: nothing plays while a song is prepared.
  for (HSTREAM& t : s.Tracks.TrackStreams)
    if (const HSTREAM h = std::exchange(t, 0)) BASS_StreamFree(h);
  // The streams are freed by now, so the old table goes too, with its track count and all else
  // that described the last package.
  s.Tracks = TrackTable{};

  Controls* c = ctx_.controls;
  if (!c) return;
  for (QLineEdit* box : {c->Title, c->Artist, c->Yizear, c->GENERE})
    if (box) box->clear();
  setText(c->LblTone, QStringLiteral("0"));
  setValue(c->HscrollTempo, 0);
  setOn(c->BtnMix, false);
  setShown(c->Chkphaser, false);
  setShown(c->ChkRev, false);
  setShown(c->LblComp, false);
  setOn(c->Sldphaser[1], false);
  setValue(c->Sldphaser[1], 0);
  setOn(c->Sldrev, false);
  setValue(c->Sldrev, 20);
  for (int i = 0; i < package::kMaxTracks; ++i) {
    setValue(c->Slider2[size_t(i)], kClearedSlider);
    // Unticked as a setting, not as a click: the slider keeps the value just given.
    setTicked(c->Check1[size_t(i)], false);
  }
}

void PackageMix::KPXTagClear() {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (Label* l : {c->KPXTitle, c->KPXArtista, c->KPXEditore, c->KPXDisco, c->KPXTono}) {
    if (!l) continue;
    l->hide();
    l->clear();
  }
}

// Blanks the labels before showing them. KPXLEGGO_FILE runs after this and may find no facts, and
// the labels must not show those of the package before.
void PackageMix::KPXTag() {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (Label* l : {c->KPXTitle, c->KPXArtista, c->KPXEditore, c->KPXDisco, c->KPXTono}) {
    if (!l) continue;
    l->clear();
    l->show();
  }
}

void PackageMix::KPXLEGGO_FILE() {
  Controls* c = ctx_.controls;
  if (!c) return;
  // A package renamed after it was built finds no facts file: the labels stay empty.
  const std::optional<package::PackageFacts> facts =
      package::readFacts(ctx_.folder.folder(QStringLiteral("TMPK")), ctx_.state.SongPath);
  if (!facts) return;
  const std::array<QString, 5> captions = package::factsCaptions(*facts);
  // Paired by position: captions[i] goes to labels[i], so these five must stay in the order
  // factsCaptions returns.
  Label* labels[] = {c->KPXTitle, c->KPXArtista, c->KPXEditore, c->KPXDisco, c->KPXTono};
  for (size_t i = 0; i < captions.size(); ++i) setText(labels[i], captions[i]);
}

// ---- extraction and tracks -------------------------------------------------------------

std::optional<QString> PackageMix::askPassword() {
  const QString& song = ctx_.state.SongPath;
  // Two levels of optional: asked_ tells whether the box was shown for this path, while the answer
  // inside may itself be empty and is still returned without asking again.
  if (asked_ && asked_->package == song) return asked_->answer;
  ui::InputRequest box;
  box.title = ui::kDefaultTitle;
  box.prompt = kPackagePasswordPrompt.arg(GetFileName(song));
  box.password = true;
  asked_ = Asked{song, ctx_.dialogs.inputBox(box)};
  return asked_->answer;
}

// Extracts the package into TMPK, opens the mixer over its tracks and hands it to the player.
// After a failed extraction it returns with a fresh track table and tmrSpectrum stopped;
// preparePackage then reports tracks_.error and starts that timer again.
void PackageMix::Decrypt() {
  Controls* c = ctx_.controls;
  if (!c) return;
  PlayerState& s = ctx_.state;
  stop(c->tmrSpectrum);
  s.Tracks = TrackTable{};

  QDir::setCurrent(ctx_.folder.path);
  package::DecryptOptions options;
  // Passed as a callback, so the box opens only if the extraction asks for a password.
  options.password = [this] { return askPassword(); };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  tracks_ = package::Decrypt(s.SongPath, ctx_.folder.folder(QStringLiteral("TMPK")), options);
  QApplication::restoreOverrideCursor();
  if (!tracks_.extracted) return;

  ctx_.songPlayer().holdPackage(song::openPackageMix(tracks_, s.Tracks, song::StreamUse::Play),
                                s.Tracks);
  // Each opened track starts ticked at the same slider value; preparePackage turns the third one
  // down afterwards.
  for (int i = 0; i < s.Tracks.TrackCount; ++i) {
    s.SlotVolume[size_t(i)] = int16_t(package::kTrackSliderStart);
    setValue(c->Slider2[size_t(i)], package::kTrackSliderStart);
    if (QCheckBox* box = c->Check1[size_t(i)]) {
      box->setEnabled(true);
      box->setChecked(true);
    }
    // Ticked again, the box gives its slider back, as its click does.
    setOn(c->Slider2[size_t(i)], true);
  }
}

void PackageMix::SyltContrM() {
  ctx_.state.HasSylt = song::packageHasSylt(tracks_);
}

// Puts the timeline of the SYLT frame in place of the LRC lyrics read earlier. The clock goes back
// to 0 only when there is a timeline to follow, but a notice is shown either way.
void PackageMix::Mp3SyltM() {
  PlayerState& s = ctx_.state;
  QString notice;
  std::optional<LyricTimeline> timeline =
      song::packageSyltTimeline(tracks_, &notice, ctx_.subsystems.settings().lyricEncoding());
  if (!notice.isEmpty()) ctx_.dialogs.msgBox(notice, ui::MsgButtons::Ok, ui::MsgIcon::Information);
  // A frame that cannot be read leaves the lyrics of the LRC member.
  if (!timeline) return;
  s.AudioClock = 0.0;
  s.Lyrics = std::move(*timeline);
  startLyricTimers();
}

// Keeps the order of the preparation: the LRC member first, then a readable SYLT frame over it, so
// SYLT wins and LRC remains when the frame fails. Clock and timers are left alone, so a song being
// played keeps its place, and the nullptr means no notice is collected or shown.
void PackageMix::rereadLyrics() {
  PlayerState& s = ctx_.state;
  const LyricEncoding lyrics = ctx_.subsystems.settings().lyricEncoding();
  const QString tmpk = ctx_.folder.folder(QStringLiteral("TMPK"));
  song::readPackageLrc(package::fileNoCase(tmpk, QStringLiteral("LIRICA.LRC")), s.Lyrics, lyrics);
  if (s.Tracks.TrackCount == package::kMaxTracks && song::packageHasSylt(tracks_))
    if (std::optional<LyricTimeline> tl = song::packageSyltTimeline(tracks_, nullptr, lyrics))
      s.Lyrics = std::move(*tl);
}

// ---- preparation ---------------------------------------------------------------------

void PackageMix::preparePackage() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  // Read once, up front, because the load run clears StreamReady at its end; that clearing is what
  // sends the next call down the play path.
  const bool atLoad = s.StreamReady;
  if (atLoad) asked_.reset();  // a package loaded anew asks for its password anew

  clearLyricsPane();
  stop(c.tmrSYLTmp3);

  // The LRC member the preparation before this one left in TMPK.
  const QString tmpk = ctx_.folder.folder(QStringLiteral("TMPK"));
  if (song::readPackageLrc(package::fileNoCase(tmpk, QStringLiteral("LIRICA.LRC")), s.Lyrics,
                           ctx_.subsystems.settings().lyricEncoding()))
    startLyricTimers();

  setShown(c.Chkphaser, true);
  setShown(c.ChkRev, true);
  setShown(c.LblComp, true);

  // The library starts afresh, so nothing of the song before is left playing.
  ctx_.songPlayer().holdStream(0);
  // Only the handles are forgotten here; BASS_Free on the next line releases the streams
  // themselves along with the output device.
  s.Tracks = TrackTable{};
  BASS_Free();
  // On false the preparation ends before any extraction, and StreamReady has not been cleared by
  // this method.
  if (!life_.PerPausa()) return;

  // A failure is reported below but does not end the run: with no tracks the loops have nothing to
  // do, and the timers stopped earlier are still started again.
  Decrypt();
  if (!tracks_.extracted) {
    ctx_.dialogs.msgBox(kPackageUnreadable.arg(tracks_.error), ui::MsgButtons::Ok,
                        ui::MsgIcon::Exclamation);
  } else if (s.Tracks.TrackCount == 0) {
    ctx_.dialogs.msgBox(kPackageUnreadable.arg(kPackageNoTracks.arg(GetFileName(s.SongPath))),
                        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  } else if (atLoad && !tracks_.skipped.empty()) {
    // Reported at load only, since the play press extracts the same package again and would repeat
    // the message.
    QStringList lines;
    for (const zip::SkippedMember& m : tracks_.skipped) lines << m.reason;
    ctx_.dialogs.msgBox(kPackageMembersLeftOut.arg(itemList(lines)), ui::MsgButtons::Ok,
                        ui::MsgIcon::Exclamation);
  }

  // The third track is the source song, which carries the SYLT frame. It is silenced by its slider
  // while its box stays ticked, so raising the slider is enough to hear it.
  if (s.Tracks.TrackCount == package::kMaxTracks) {
    setValue(c.Slider2[2], package::kSilentSlider);
    setTicked(c.Check1[2], true);
    SyltContrM();
    if (s.HasSylt) Mp3SyltM();
  }
  // The volumes the sliders start at, so what is heard, and so the length, is known now.
  for (int i = 0; i < s.Tracks.TrackCount; ++i)
    if (const Slider* slider = c.Slider2[size_t(i)])
      song::applyTrackSlider(s.Tracks, i, slider->value());
  // The loop applies the volumes directly because a slider already at its value sends no change
  // signal. Keep the order: volumes, then markAudible, then lengthSeconds.
  const bool heardAtStart = package::markAudible(s.Tracks) > 0;
  if (atLoad && s.Tracks.TrackCount > 0 && !heardAtStart) sayNothingHeard();

  start(c.tmrSpectrum);
  ctx_.subsystems.settings().resetPackageNeutral();

  if (s.PlayChannel) ends_.installEnd(s.PlayChannel);

  const long long length = package::lengthSeconds(s.Tracks);
  // A negative length, which Hstempo_Change treats as unknown, counts as 0 for the position slider
  // and the label.
  lengthSeconds_ = std::max(0LL, length);
  if (c.Sldposition) {
    c.Sldposition->setMaximum(int(lengthSeconds_));
    c.Sldposition->setValue(0);
  }
  start(c.tmrMidiTest);
  start(c.TimTps);
  setText(c.lblTime, minutesSeconds(std::max(0LL, length)));

  if (atLoad) {
    // The load shows it ready to play.
    s.StreamReady = false;
    s.PreparedPath = s.SongPath;
    return;
  }
  startPrepared();
}

// The play press after the load's preparation: the song's settings, its mix, its start.
void PackageMix::startPrepared() {
  Controls& c = *ctx_.controls;
  PlayerState& s = ctx_.state;
  setText(c.LabelSongLength, withoutExtension(s.SongPath));
  s.SongFileName = GetFileName(s.SongPath);
  // Before the settings, which tick a box only when it is not ticked yet.
  ctx_.subsystems.effects().applyPackageBoxes();
  // ModMulti runs only for a song with a file of its own, named after the whole file name:
  // "SONG.KPX" looks for "SONG.KPX.txt".
  if (QFileInfo(ctx_.folder.file(QStringLiteral("SONGCUSTOM"), s.SongFileName + ".txt")).isFile())
    ctx_.subsystems.settings().ModMulti();
  setOn(c.CmdMidi, true);
  // The slider runs opposite to the volume: 30 gives (100 - 30) / 100 = 0.7, and 0 gives full
  // volume.
  if (c.SldVolume)
    BASS_ChannelSetAttribute(s.PlayChannel, BASS_ATTRIB_VOL,
                             float(100 - c.SldVolume->value()) / 100.0f);
  // Brings the track volumes in line with the sliders as the settings left them. Each call also
  // sets MelodyChannel, so the loop leaves it at kMaxTracks - 1.
  for (int i = 0; i < package::kMaxTracks; ++i) Slider2_Change(i);
  // The mix starts here: the settings may have silenced tracks, or every one of them.
  const long long shown = package::lengthSeconds(s.Tracks);
  const bool heard = package::markAudible(s.Tracks) > 0;
  if (const long long length = package::lengthSeconds(s.Tracks); heard && length != shown) {
    // The slider spans the length at the mix's own tempo, while the label is corrected for
    // Hstempo.
    lengthSeconds_ = std::max(0LL, length);
    if (c.Sldposition) c.Sldposition->setMaximum(int(lengthSeconds_));
    setText(c.lblTime, minutesSeconds(package::lengthAtTempo(std::max(0LL, length),
                                                             c.Hstempo ? c.Hstempo->value() : 0)));
  }

  s.NextUnit = 0;
  KPXTag();
  KPXLEGGO_FILE();
  if (!heard) {
    // A mix of silence would never end: nothing plays, and the next song can be loaded.
    sayNothingHeard();
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    return;
  }

  // An end the monitor has not picked up yet belongs to the mixer before this one.
  s.StreamEnded = false;
  ctx_.subsystems.songLevel().levelStream(s.PlayChannel);
  // FALSE plays on from the channel's present position instead of restarting it.
  BASS_ChannelPlay(s.PlayChannel, FALSE);
}

void PackageMix::sayNothingHeard() {
  ctx_.dialogs.msgBox(
      kPackageUnreadable.arg(kPackageNothingHeard.arg(GetFileName(ctx_.state.SongPath))),
      ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
}

// ---- controls --------------------------------------------------------------------------

void PackageMix::Slider2_Change(int index) {
  Controls* c = ctx_.controls;
  if (!c || index < 0 || index > 3) return;
  PlayerState& s = ctx_.state;
  s.MelodyChannel = int16_t(index);
  if (const Slider* slider = c->Slider2[size_t(index)])
    song::applyTrackSlider(s.Tracks, index, slider->value());
}

// The player is touched only while it holds a package, the percent label follows the slider in any
// case, and the time changes only if SongPath names a package of known length. These are tested
// apart because the player and SongPath can stand for songs of different kinds.
void PackageMix::Hstempo_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->Hstempo) return;
  const int v = c->Hstempo->value();
  PlayerState& s = ctx_.state;
  if (song::SongPlayer& player = ctx_.songPlayer(); player.kind() == SongKind::Package)
    player.setTempo(v);
  setText(c->LbltKTM, QString::number(v) + QLatin1Char('%'));
  if (!isPackage(s.SongPath)) return;
  const long long b = package::lengthSeconds(s.Tracks);
  if (b >= 0) setText(c->lblTime, minutesSeconds(package::lengthAtTempo(b, v)));
}

void PackageMix::LbltKTM_Click() {
  Controls* c = ctx_.controls;
  if (!c || !c->Hstempo) return;
  {
    // Without the blocker a slider away from 0 would run Hstempo_Change twice, once by its signal
    // and once by the call below.
    const QSignalBlocker quiet(c->Hstempo);
    c->Hstempo->setValue(0);
  }
  // The steps of a change run even when the slider stood at 0 already.
  Hstempo_Change();
}

// This slider sets the key, in semitones; the tempo belongs to Hstempo.
void PackageMix::HscrollTempo_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->HscrollTempo) return;
  const int v = c->HscrollTempo->value();
  setPackageKey(v);
  setText(c->LblToneM, QString::number(v));
}

void PackageMix::LblToneM_Click() {
  Controls* c = ctx_.controls;
  if (!c) return;
  {
    // A missing slider does no harm: QSignalBlocker and setValue both accept null, and the key is
    // still reset.
    const QSignalBlocker quiet(c->HscrollTempo);
    setValue(c->HscrollTempo, 0);
  }
  setPackageKey(0);
  setText(c->LblToneM, QStringLiteral("0"));
}

void PackageMix::setPackageKey(int semitones) {
  // A package's key only: the player may hold a song of another kind.
  if (song::SongPlayer& player = ctx_.songPlayer(); player.kind() == SongKind::Package)
    player.setKey(semitones);
}

// Shows the length as heard at the present rate: 200 seconds at a ratio of 1.25 give 160, shown as
// "02:40". It starts from lengthSeconds_ each time, so repeated calls do not add up.
void PackageMix::UpdatePosMTK() {
  Controls* c = ctx_.controls;
  if (!c || !c->Sldposition || !c->lblTime) return;
  const float r = BASS_FX_TempoGetRateRatio(package::clockTrack(ctx_.state.Tracks));
  // BASS_FX returns 0 when it cannot tell the ratio; the label then keeps its text and nothing is
  // divided by zero.
  if (r == 0.0f || !std::isfinite(r)) return;
  const auto length = static_cast<long long>(double(lengthSeconds_) / double(r));
  c->lblTime->setText(twoDigits(length / 60) + QLatin1Char(':') + twoDigits(length % 60));
}

}  // namespace quorvel
