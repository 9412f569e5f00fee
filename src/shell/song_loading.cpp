#include "shell/song_loading.h"

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "appdata/file_names.h"
#include "common/input_file.h"
#include "package/audible_tracks.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song/cdg_song.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/context/transport_reset.h"
#include "window/midi/midi_transport.h"

namespace quorvel {

namespace {

void setValue(Slider* s, int v) {
  if (s) s->setValue(v);
}
void setText(Label* l, const QString& text) {
  if (l) l->setText(text);
}

}  // namespace

SongLoading::SongLoading(AppContext& ctx, AppLifecycle& life, MidiTransport& midi)
    : ctx_(ctx), life_(life), midi_(midi) {}

void SongLoading::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->CmdCarica)
    QObject::connect(c->CmdCarica, &QPushButton::clicked, [this] { CmdCarica_Click(); });
  if (c->CmdEx) QObject::connect(c->CmdEx, &QPushButton::clicked, [this] { CmdEx_Click(); });
}

void SongLoading::CmdCarica_Click() {
  load(false);
  noteLoaded();
}

void SongLoading::loadFile(const QString& path) {
  given_ = path;
  load(false);
  given_.reset();
  noteLoaded();
}

void SongLoading::noteLoaded() {
  const QString song = loadedSong();
  if (afterLoad_) afterLoad_(song);
}

// A load that made a song ready leaves it Loaded; every failing way out of it (cancel, a
// refused file, a stream that cannot be made, a package with nothing to hear) leaves the
// player Idle.
QString SongLoading::loadedSong() const {
  const PlayerState& s = ctx_.state;
  if (s.SongPath.isEmpty() || !ctx_.phase || ctx_.phase->phase() != song::PlayerPhase::Loaded)
    return {};
  if (songKind(s.SongPath) == SongKind::Package && !package::anyAudible(s.Tracks)) return {};
  // An MP3+G song is the file chosen, not its audio (which may be unpacked in TMPK).
  return cdgChosen_.isEmpty() ? s.SongPath : cdgChosen_;
}

QString chosenFileProblem(const QString& path) {
  const QString name = QDir::toNativeSeparators(path);
  if (isMissingFile(path))
    return name + QStringLiteral("\nFile not found.\nCheck the file name and try again.");
  struct stat st {};
  if (::stat(localFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return name + QStringLiteral("\nis a folder, not a song file.");
  const QString lower = path.toLower();
  bool known = false;
  for (const char* ext : {".mid", ".midi", ".kar", ".mp3", ".kpx", ".wav", ".cdg", ".zip"})
    known = known || lower.endsWith(QLatin1String(ext));
  if (!known)
    return name +
           QStringLiteral("\nis not a song file (mid, midi, kar, mp3, KPX, wav, cdg or zip).");
  // Looked at, not opened: a FIFO's open would wait for a writer. A MIDI file is read whole.
  return inputFileProblem(path, songKind(path) == SongKind::Midi ? kMaxTextFileBytes : -1);
}

QString SongLoading::cdgZipFolder() const {
  return ctx_.folder.folder(QStringLiteral("TMPK")) + QLatin1Char('/') + kMp3gFolder;
}

void SongLoading::forgetUnpackedSong() const {
  song::clearZipFolder(cdgZipFolder());
}

bool SongLoading::openCdgSong() {
  PlayerState& s = ctx_.state;
  Controls& c = *ctx_.controls;
  if (!song::namesCdgSong(s.SongPath)) return true;
  const song::CdgLookup found = song::findCdgSong(s.SongPath, cdgZipFolder());
  if (!found.song) {
    ui::MessageRequest box;
    box.title = kLoadFileTitle;
    box.text = found.error;
    box.icon = ui::MsgIcon::Exclamation;
    ctx_.dialogs.messageBox(box);
    s.SongPath.clear();
    setOn(c.BtnMix, false);
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    return false;
  }
  // It plays, is timed, set and recorded over as its audio, the graphics found beside it.
  cdgChosen_ = s.SongPath;
  s.SongPath = found.song->audio;
  c.CMDialog1.FileName = s.SongPath;
  return true;
}

void SongLoading::CmdEx_Click() {
  PlayerState& s = ctx_.state;
  if (s.PlaylistShown) {
    s.PlaylistShown = false;
    // Closing the playlist offers LOAD FILE again, even right after a load.
    if (ctx_.phase) ctx_.phase->setFreshLoad(false);
    ctx_.subsystems.playlist().showPlaylist(false);
    return;
  }
  if (s.RecordArmed && !s.SongPath.isEmpty()) load(true);
  s.PlaylistShown = true;
  if (ctx_.phase) ctx_.phase->changed();
  ctx_.subsystems.playlist().showPlaylist(true);
}

void SongLoading::resetControls(bool reload) {
  Controls& c = *ctx_.controls;
  if (reload) {
    setValue(c.SldMp3[1], 0);
    setText(c.LblTone, QStringLiteral("0"));
  } else {
    setValue(c.SldMp3[0], 0);
    setText(c.LblTone, QStringLiteral("0"));
    setValue(c.SldMp3[1], 0);
    setText(c.Lbltmp, QStringLiteral("0%"));
  }
  if (c.Chkrem) c.Chkrem->setChecked(false);
  setValue(c.Vscroll1, 0);
  setText(c.LblPitch, QStringLiteral("0"));
  setValue(c.SldTempo, 10);
  setText(c.LblTempo, QStringLiteral("0%"));
  if (!reload) {
    setValue(c.Hstempo, 0);
    setText(c.LbltKTM, QStringLiteral("0%"));
    setValue(c.HscrollTempo, 0);
    setText(c.LblToneM, QStringLiteral("0"));
  }
}

void SongLoading::showMidiLayout() {
  // The MIDI key and tempo sliders neutral, the equaliser off and flat; the kind's panel
  // shows as the load leaves the song Loaded.
  ctx_.subsystems.settings().resetMidiNeutral();
}

void SongLoading::clearSongDisplays() {
  Controls& c = *ctx_.controls;
  ctx_.subsystems.package().ClearKPX();
  ctx_.subsystems.package().KPXTagClear();
  life_.Clear();
  ctx_.state.SongTitle.clear();
  setText(c.LabelSongLength, QString());
  setText(c.lblTime, QString());
  setText(c.lblBPM, QStringLiteral("Bpm: "));
  setText(c.lblM, QStringLiteral("00"));
  setText(c.lblS, QStringLiteral("00"));
  setValue(c.Sldposition, 0);
}

void SongLoading::load(bool reload) {
  if (!ctx_.controls) return;
  if (!clearPreviousSong(reload)) return;
  if (!reload && !chooseSong()) return;
  if (songKind(ctx_.state.SongPath) != SongKind::Midi)
    loadAudioSong(reload);
  else
    loadMidiSong(reload);
}

// False when the paused song's library could not be started again.
bool SongLoading::clearPreviousSong(bool reload) {
  PlayerState& s = ctx_.state;
  Controls& c = *ctx_.controls;
  if (!reload) setText(c.LblPrenota, QString());
  s.StreamReady = true;
  if (c.Picture3) c.Picture3->clear();
  resetControls(reload);
  if (!reload) clearSongDisplays();
  // Nothing plays after a load: its play button enables the transport again.
  resetTransport(ctx_);
  if (!reload) s.SongPath.clear();
  if (ctx_.phase) ctx_.phase->startLoad();
  life_.KillTemp();
  if (!reload) {
    cdgChosen_.clear();
    song::clearZipFolder(cdgZipFolder());
    // Asked with no song loaded, the settings forget a lyric encoding chosen and not saved,
    // so the song loaded next, even the same one, reads its own from its file.
    ctx_.subsystems.settings().lyricEncoding();
  }
  life_.ZeroVariables();
  if (s.PausedOnce) {
    s.PausedOnce = false;
    // The paused channel goes with the library; the next pause press pauses
    // again.
    s.Paused = false;
    BASS_Free();
    if (!life_.PerPausa()) return false;
  }
  QDir::setCurrent(ctx_.folder.path);
  setValue(c.Vscroll1, 0);
  return true;
}

// The dialog's answer, or the file named on the command line, in SongPath; false when
// there is none to load.
bool SongLoading::chooseSong() {
  PlayerState& s = ctx_.state;
  Controls& c = *ctx_.controls;
  s.PreparedPath.clear();
  s.SongPath.clear();
  ui::FileRequest request;
  request.title = kLoadFileTitle;
  request.filter = kLoadFileFilter;
  request.filterIndex = 1;
  request.initialDir = c.CMDialog1.InitDir;
  request.fileName = QString();
  request.flags = kLoadFileFlags;
  ui::FileAnswer answer;
  if (given_) {
    // A file named on the command line passes the checks the dialog makes.
    const QString problem = chosenFileProblem(*given_);
    if (problem.isEmpty()) {
      answer.cancelled = false;
      answer.fileName = QFileInfo(*given_).absoluteFilePath();
    } else {
      ui::MessageRequest box;
      box.title = kLoadFileTitle;
      box.text = problem;
      box.icon = ui::MsgIcon::Exclamation;
      ctx_.dialogs.messageBox(box);
    }
  } else {
    answer = ctx_.dialogs.openFile(request);
  }
  if (answer.cancelled || answer.fileName.isEmpty()) {
    // Nothing loaded: the sliders as at start-up.
    ctx_.subsystems.settings().resetMidiNeutral();
    setOn(c.BtnMix, false);
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    return false;
  }
  // The dialog opens next time where this file was found.
  c.CMDialog1.InitDir = QFileInfo(answer.fileName).absolutePath();
  c.CMDialog1.FileName = answer.fileName;
  s.SongPath = answer.fileName;
  return openCdgSong();
}

void SongLoading::loadAudioSong(bool reload) {
  PlayerState& s = ctx_.state;
  Controls& c = *ctx_.controls;
  if (reload) {
    if (ctx_.phase) ctx_.phase->loaded(false, false);
    return;
  }
  ctx_.subsystems.audio().prepareSong();
  if (songKind(s.SongPath) == SongKind::Package && !package::anyAudible(s.Tracks)) {
    // Its message is said and it has nothing to hear: the next song can be loaded at once.
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    return;
  }
  if (songKind(s.SongPath) == SongKind::Package) {
    // Shown at its load, not only once it plays.
    const QString name = GetFileName(s.SongPath);
    s.SongTitle = name.left(std::max<qsizetype>(0, name.size() - 4));
    setText(c.LabelSongLength, s.SongTitle);
  } else {
    // Its key, tempo and equaliser neutral from the load on, as its play sets them.
    ctx_.subsystems.settings().resetAudioNeutral();
  }
  if (ctx_.phase) ctx_.phase->loaded(false, true);
  s.AudioLoaded = true;
}

void SongLoading::loadMidiSong(bool reload) {
  PlayerState& s = ctx_.state;
  Controls& c = *ctx_.controls;
  if (!reload) {
    ctx_.subsystems.package().ClearKPX();
    ctx_.subsystems.package().KPXTagClear();
    setOn(c.CmdMidi, false);
  }
  ctx_.songPlayer().releaseStream();

  if (!midi_.GetKaraoke() || !midi_.createStream()) {
    const QString why = midi_.readError();
    life_.Error_(QStringLiteral("Can't play the file") +
                 (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    return;
  }

  const QString name = GetFileName(s.SongPath);
  s.SongTitle = name.left(std::max<qsizetype>(0, name.size() - 4));
  setText(c.LabelSongLength, s.SongTitle);
  s.SlotVolume.fill(0);
  setValue(c.Slider2[3], 0);
  setValue(c.SldMidi, 0);
  if (!reload) showMidiLayout();
  // Loaded again with its take armed, the melody guide shows Off.
  if (ctx_.phase) ctx_.phase->loaded(reload, !reload);
}

}  // namespace quorvel

namespace quorvel {

MidiKaraoke::MidiKaraoke(AppContext& ctx, AppLifecycle& life)
    : notifications(ctx.state),
      display(ctx),
      controls(ctx),
      transport(ctx, life, display, controls, notifications),
      monitor(ctx),
      common(ctx),
      loading(ctx, life, transport) {}

void MidiKaraoke::connectSignals(AppContext& ctx) {
  controls.connectSignals();
  transport.connectSignals();
  monitor.connectSignals();
  common.connectSignals();
  loading.connectSignals();
  if (ctx.controls && ctx.controls->Timer1) {
    // A frame clock: the highlighter draws no faster than the display shows.
    display.attachFrameClock(ctx.controls->Timer1);
    QObject::connect(
        &notifications, &song::StreamNotifications::markHeard, ctx.controls->Timer1,
        [this] { display.markHeard(); }, Qt::QueuedConnection);
  }
  // The audio lyric clock ticks with the frame clock, read again by each frame itself.
  if (ctx.controls && ctx.controls->tmrSYLTmp3)
    ctx.controls->tmrSYLTmp3->setInterval(LyricsDisplay::frameIntervalMs());
}

}  // namespace quorvel
