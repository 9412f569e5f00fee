/*
 * Makes the finished products: MP3 files for a package, or a mix in LiveTrack.wav that SaveWave
 * copies to a place of the user's choice. Two mixdowns share mixdownWithRetry, each passing
 * functions that build the mixer, free it and show progress: AudioMixer joins the backing and
 * voice of a take, BtnMix_Click the tracks of a package unpacked in TMPK. As the progress
 * functions process events, each mixdown has its own flag, taken with enter() and released at the
 * end. A take or mix stays marked as unsaved until SaveWave has copied it whole.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <algorithm>

#include "appdata/file_names.h"
#include "appdata/take_rescue.h"
#include "common/output_file.h"
#include "midi/lrc_creator.h"
#include "package/audible_tracks.h"
#include "package/package_reader.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "record/take_outcome.h"
#include "record/wav_to_mp3.h"
#include "song/song_player.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/record/voice_recording.h"
#include "window/record/voice_recording_parts.h"

namespace quorvel {

using namespace voice_recording_parts;

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// A copy made the safe way: a name already there is replaced only by the whole file.
bool copyFile(const QString& from, const QString& to, QString* why) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
    return false;
  }
  // Nothing takes the target's name before commit, so the early returns below leave a file already
  // there untouched.
  OutputFile out(to);
  if (!out.open(why)) return false;
  QByteArray chunk;
  // Read in pieces of 1 MiB (1 << 20 bytes), so a long recording is never held in memory whole.
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (!out.write(chunk.constData(), chunk.size(), why)) return false;
  // An empty read means either the end or a failure. Without this test a source that fails halfway
  // would be committed as a complete copy.
  if (in.error() != QFileDevice::NoError) {
    *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
    return false;
  }
  return out.commit(why);
}

}  // namespace

// ---- MP3 files for a package --------------------------------------------------------------

bool VoiceRecording::encodeToMp3(const QString& wav, const QString& mp3, double from,
                                 double share) {
  createEncoder();
  if (!QFile::exists(wav)) {
    // The encoder would keep its last file name and encode that one instead.
    QFile::remove(mp3);
    // The arrow comes back for the box and the wait cursor after it, because Mp3Enc still has work
    // to do. The failure box below does the same.
    normalCursor();
    ctx_.dialogs.msgBox(QStringLiteral("%1 non c'è: %2 non è stato creato.")
                            .arg(QDir::toNativeSeparators(wav), QDir::toNativeSeparators(mp3)),
                        MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    waitCursor();
    return false;
  }
  QProgressBar* bar = ctx_.controls ? ctx_.controls->Pbregg : nullptr;
  setShown(bar, true);
  // Both files make one progress: this one runs from `from` over `share` of it.
  auto progress = [this, bar, from, share](int64_t done, int64_t total, bool&) {
    // With from 0.75 and share 0.25, a voice file half done gives 100 × (0.75 + 0.25 × 0.5) =
    // 87.5, cut to 87. A total of 0 stays at the starting point and avoids dividing by zero.
    const int percent = int(100 * (from + (total > 0 ? share * double(done) / double(total) : 0)));
    if (bar) bar->setValue(percent);
    ctx_.pause.busyProgress(percent);
    ctx_.pause.doEvents();
  };
  const auto error = record::encodeWavToMp3(*encoder_, wav, mp3, record::Mp3Settings{}, progress,
                                            record::ExistingMp3::Replace);
  setShown(bar, false);
  if (!error) return true;
  // An MP3 of that name from an earlier take must not pass for this one.
  QFile::remove(mp3);
  normalCursor();
  ctx_.dialogs.msgBox(
      QStringLiteral("Errore %1 (%2): %3%4\r\n\r\n%5 non è stato creato; %6")
          .arg(error->Number)
          .arg(error->Source, error->Description,
               error->Detail.isEmpty() ? QString() : QStringLiteral(" (") + error->Detail + ")",
               QDir::toNativeSeparators(mp3),
               QStringLiteral("i file WAV della registrazione restano in TKKK.")),
      MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
  waitCursor();
  return false;
}

bool VoiceRecording::Mp3Enc() {
  PlayerState& s = ctx_.state;
  waitCursor();
  // Counts the files encoded, each true adding 1. One is enough to go on: a missing voice or
  // backing does not prevent the package.
  int made = 0;
  {
    // The progress is the encoder's own, not fixed seconds around it.
    ui::Busy busy(ctx_.pause, QStringLiteral("Codifica MP3..."));
    QDir().mkpath(tmpk());
    const QString backing = QDir(tkkk()).filePath(kBackingName);
    const QString voice = QDir(tkkk()).filePath(record::kVoiceFileName);
    // QFileInfo gives size 0 for a file that isn't there, so the missing one simply takes no part
    // of the progress.
    const double b = double(std::max<qint64>(QFileInfo(backing).size(), 0));
    const double v = double(std::max<qint64>(QFileInfo(voice).size(), 0));
    // The bar is split by file size: 30 MB of backing and 10 MB of voice give 0.75, so the voice
    // starts at 75%. The 0.5 covers two empty or missing files, where the division would be 0 by
    // 0.
    const double first = b + v > 0 ? b / (b + v) : 0.5;
    made +=
        encodeToMp3(backing, QDir(tmpk()).filePath(QStringLiteral("BackingTrack.MP3")), 0, first);
    made += encodeToMp3(voice, QDir(tmpk()).filePath(QStringLiteral("vocaltrack.MP3")), first,
                        1 - first);
    if (s.MidiMode) {
      Lrc_batch(s.SongPath, ctx_.folder.path, s.MidiTempoFactor.load(),
                ctx_.subsystems.settings().lyricEncoding());
      // Cleared only after the lyrics are made, and whether or not the encoding above succeeded.
      s.MidiMode = false;
    }
    busy.progress(100);
  }
  // The busy display ended with the block above, before a box or the package builder can open.
  normalCursor();
  if (made == 0) {
    ctx_.dialogs.msgBox(QStringLiteral("Nessuna traccia della registrazione è stata codificata: "
                                       "il pacchetto non può essere creato."),
                        MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    return false;
  }
  // The builder's own answer becomes the result, so FinishRecording says "Done!" only when a
  // package came of it.
  return ctx_.subsystems.packageBuilder().showPackageBuilder();
}

// ---- mixdowns -----------------------------------------------------------------------------

bool VoiceRecording::mixdownWithRetry(const std::function<HSTREAM()>& make,
                                      const std::function<void()>& free, bool& running,
                                      const record::MixStep& step) {
  const QString target = QDir(ctx_.folder.path).filePath(record::kLiveTrackName);
  for (;;) {
    // Removed before each try, so an older mix can't be mistaken for the one that is about to be
    // made.
    QFile::remove(target);
    // Built again each time round, since free() has released the last mixer and its sources.
    const HSTREAM mixer = make();
    const record::MixdownOutcome out = record::mixToWav(mixer, target, running, step);
    // Freed before the result is looked at, so success and failure both release the streams and
    // none is held while the box waits. Callers must note beforehand what they want to know about
    // the sources.
    free();
    if (out.written) return true;
    normalCursor();
    const MsgAnswer a = ctx_.dialogs.msgBox(
        QStringLiteral("Non è possibile scrivere %1: %2\r\n\r\nLibera spazio e premi OK per "
                       "rifare il missaggio.")
            .arg(record::kLiveTrackName, out.error),
        MsgButtons::OkCancel, MsgIcon::Exclamation, kTitle);
    if (a != MsgAnswer::Ok) return false;
    waitCursor();
  }
}

void VoiceRecording::AudioMixer() {
  PlayerState& s = ctx_.state;
  if (!s.RecordArmed) return;
  Controls* c = ctx_.controls;
  if (c) {
    setShown(c->lblPos, true);
    stop(c->tmrMidiTest);
  }
  QDir::setCurrent(ctx_.folder.path);
  // Declared outside the functions below because all three work on it: one fills it, one frees it,
  // one reads its position.
  record::RecordingMix mix;
  bool written = true, withBacking = true, withVoice = true;
  if (recordingMix.enter()) {
    ui::Busy busy(ctx_.pause, QStringLiteral("Missaggio..."));
    written = mixdownWithRetry(
        [&] {
          mix = record::makeRecordingMixer(QDir(tkkk()).filePath(kBackingName),
                                           QDir(tkkk()).filePath(record::kVoiceFileName));
          // Noted while the sources exist: the mixer has been freed by the time mixOutcome asks
          // which of them were there.
          withBacking = mix.backing != 0;
          withVoice = mix.voice != 0;
          return mix.mixer;
        },
        [&] { mix.free(); }, recordingMix.running,
        [&](uint32_t position) {
          busy.progress(record::mixPercent(mix.mixer, position, {mix.backing, mix.voice}, 1e9));
          ctx_.pause.doEvents();
          return true;
        });
  }
  recordingMix.running = false;
  normalCursor();
  if (c && c->Sldposition) c->Sldposition->setValue(0);
  // The box that asked to try again has said why there is no mix.
  if (written) {
    const bool both = withBacking && withVoice;
    ctx_.dialogs.msgBox(record::mixOutcome(withBacking, withVoice), MsgButtons::Ok,
                        both ? MsgIcon::Question : MsgIcon::Exclamation, kTitle);
  }
  if (c) setShown(c->lblPos, false);
  // One source is enough for a mix worth saving; with neither, the box above has said so and no
  // file name is asked for.
  if (written && (withBacking || withVoice)) SaveWave();
}

// Mixes the package's tracks with the volumes of the window's sliders, offers the result for
// saving, then shuts BASS down and empties TMPK.
void VoiceRecording::BtnMix_Click() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  // The mixdown writes LiveTrack.wav: a mix not saved before goes first.
  if (!life_.keepUnsavedWork()) return;
  s.Tracks = TrackTable{};
  waitCursor();
  // Switched off before the mixdown, which processes events and could otherwise receive a second
  // click.
  setOn(c->BtnMix, false);
  stop(c->tmrMidiTest);
  QDir::setCurrent(ctx_.folder.path);

  // The tracks the player plays from the package: alphabetical, at most three.
  const QString folder = tmpk();
  const QStringList tracks = package::orderTracks(
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name));
  HSTREAM mixer = 0;
  auto make = [&]() -> HSTREAM {
    // A new try starts from an empty table; the tracks would otherwise be added after those of the
    // failed one.
    s.Tracks = TrackTable{};
    mixer = record::makeDecodingMixer();
    // The player is told of the mixer and the table before the check boxes are clicked below, as
    // their handlers run at once.
    ctx_.songPlayer().holdPackage(mixer, s.Tracks);
    for (const QString& name : tracks) {
      const int n = s.Tracks.TrackCount;
      if (QCheckBox* box = c->Check1[size_t(n)]) {
        box->setEnabled(true);
        // Ticked as a click ticks it, so its handler gives the muted track its slider back.
        if (!box->isChecked()) box->click();
      }
      s.Tracks.MemberNames[size_t(n)] = name;
      s.Tracks.TrackStreams[size_t(n)] = record::addTempoSource(mixer, QDir(folder).filePath(name));
      // Counted even when the stream is 0, so a track's index keeps matching its check box and
      // slider: if the second file can't be opened, the third still has index 2.
      s.Tracks.TrackCount = int16_t(n + 1);
    }
    if (std::all_of(s.Tracks.TrackStreams.begin(), s.Tracks.TrackStreams.end(),
                    [](HSTREAM t) { return t == 0; })) {
      // A mixer without sources never ends: no track is an empty mixdown.
      BASS_StreamFree(mixer);
      // Zeroed so that the free function below, which runs after this try too, does not get a
      // handle already freed.
      mixer = 0;
      ctx_.songPlayer().holdStream(0);
      return mixer;
    }
    const QString settings =
        findNoCase(ctx_.folder.folder(QStringLiteral("SONGCUSTOM")), s.SongFileName + ".txt");
    // Runs ahead of the loop, so the volumes are taken from the sliders as the song's own settings
    // leave them.
    if (!s.SongFileName.isEmpty() && EsisteFile(settings)) ctx_.subsystems.settings().ModMulti();
    for (int i = 0; i < s.Tracks.TrackCount; ++i)
      if (ui::Slider* sl = c->Slider2[size_t(i)])
        BASS_ChannelSetAttribute(s.Tracks.TrackStreams[size_t(i)], BASS_ATTRIB_VOL,
                                 package::trackVolume(sl->value()));
    // The mix ends with the last track heard, not with a longer silent one; with none heard
    // it is empty, as without tracks (the mixer is freed with the rest).
    if (package::markAudible(s.Tracks) == 0) return HSTREAM(0);
    return mixer;
  };
  // Handles are cleared as well as freed, because the table belongs to the player's state and
  // outlives this method.
  auto free = [&] {
    record::freeMixer(
        mixer, {s.Tracks.TrackStreams[0], s.Tracks.TrackStreams[1], s.Tracks.TrackStreams[2]});
    s.Tracks.TrackStreams = {};
    ctx_.songPlayer().holdStream(0);
  };
  bool written = true;
  if (packageMix.enter()) {
    // Only once the flag is taken and before the first byte is written, so an interrupted mix
    // counts as unsaved work too.
    noteUnsaved();
    ui::Busy busy(ctx_.pause, QStringLiteral("Missaggio..."));
    setShown(c->Pbregg, true);
    written = mixdownWithRetry(make, free, packageMix.running, [&](uint32_t position) {
      if (c->lblPos) c->lblPos->setText(ui::tr("Pos: ") + QString::number(position));
      // A mix that reaches the limit is ended by this false; the percentage below is measured
      // against the same limit.
      if (position >= record::kPackageMixLimit) return false;
      const int percent = record::mixPercent(
          mixer, position,
          {s.Tracks.TrackStreams[0], s.Tracks.TrackStreams[1], s.Tracks.TrackStreams[2]},
          double(record::kPackageMixLimit) / 176400);
      if (c->Pbregg) c->Pbregg->setValue(percent);
      busy.progress(percent);
      ctx_.pause.doEvents();
      return true;
    });
  }
  packageMix.running = false;
  // Filled whatever the outcome, since a mix can end before its last step has shown 100.
  if (c->Pbregg) c->Pbregg->setValue(100);
  setShown(c->Pbregg, false);
  normalCursor();
  if (written) {
    ctx_.dialogs.msgBox(QStringLiteral("Fatto!"), MsgButtons::Ok, MsgIcon::Question);
    SaveWave();
  }

  // BASS_Free releases the device with its streams, so it comes before the files of TMPK are
  // removed and no track is still open then.
  BASS_Free();
  // Freed with the rest: only forgotten here.
  ctx_.songPlayer().holdStream(0);
  s.Tracks.TrackStreams = {};
  // Done after a failed mix or a cancelled save as well; mixing again needs the package's tracks
  // back in TMPK.
  for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(QDir(folder).filePath(f));
  life_.PerPausa();
}

// Copies LiveTrack.wav and leaves the original in the application folder. After a cancel or a
// failed copy the unsaved mark stays, so keepUnsavedWork can still move the mix out of the way.
void VoiceRecording::SaveWave() {
  ui::FileRequest r;
  r.title = QStringLiteral("Save WAVE File As");
  r.filter = QStringLiteral("File Wave (*.wav)|*.wav");
  r.filterIndex = 1;
  // The dialog asks before an existing file is chosen, as copyFile replaces it without a question.
  r.flags = ui::fileflags::OverwritePrompt;
  const ui::FileAnswer a = ctx_.dialogs.saveFile(r);
  if (!a.cancelled && !a.fileName.isEmpty()) {
    QString why;
    if (!copyFile(QDir(ctx_.folder.path).filePath(record::kLiveTrackName), a.fileName, &why))
      ctx_.dialogs.msgBox(QStringLiteral("Il file non è stato salvato: %1\r\n\r\n%2 resta nella "
                                         "cartella del programma.")
                              .arg(why, record::kLiveTrackName),
                          MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    else
      markSaved(tkkk());
  }
  // Still the mixdown's: what follows it (the take's buttons, the package's clean-up) must
  // not meet a song loaded in this second.
  ui::Busy busy(ctx_.pause, QStringLiteral("Salvataggio del missaggio..."));
  // Runs after a cancel too: AudioMixer and BtnMix_Click go on only when this second is over.
  ctx_.pause.wait(1000);
  busy.progress(100);
}
}  // namespace quorvel
