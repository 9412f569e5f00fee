#include "window/record/voice_recording.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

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
#include "record/alignment.h"
#include "record/lame_encoder.h"
#include "record/take_outcome.h"
#include "record/wav_to_mp3.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/context/transport_reset.h"
#include "window/record/latency_dialog.h"
#include "song/song_player.h"

namespace quorvel {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

const QString kTitle = QStringLiteral("Quorvel Multitrack Recorder");
const QString kBackingName = QStringLiteral("BackingTrack.WAV");

void waitCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
void normalCursor() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

// A copy made the safe way: a name already there is replaced only by the whole file.
bool copyFile(const QString& from, const QString& to, QString* why) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
    return false;
  }
  OutputFile out(to);
  if (!out.open(why)) return false;
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (!out.write(chunk.constData(), chunk.size(), why)) return false;
  if (in.error() != QFileDevice::NoError) {
    *why = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
    return false;
  }
  return out.commit(why);
}

// The desktop's sound mixer on one of its tabs, when the machine has it.
void startMixer(const QString& tab) {
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
  if (!exe.isEmpty()) QProcess::startDetached(exe, {QStringLiteral("--tab=") + tab});
}

}  // namespace

double readLatencyCorrection(const QString& appFolder) {
  QFile f(QDir(appFolder).filePath(kLatencyFile));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const double v = QString::fromLatin1(f.read(64)).trimmed().toDouble(&ok);
  return ok && std::isfinite(v) && std::fabs(v) <= 1000 ? v : 0;
}

bool writeLatencyCorrection(const QString& appFolder, double ms, QString* error) {
  return writeFileAtomically(QDir(appFolder).filePath(kLatencyFile),
                             QByteArray::number(ms, 'g', 6) + "\r\n", error);
}

VoiceRecording::VoiceRecording(AppContext& ctx, AppLifecycle& life)
    : ctx_(ctx), life_(life), capture_(ctx.state) {
  correctionMs_ = readLatencyCorrection(ctx_.folder.path);
}

VoiceRecording::~VoiceRecording() = default;

QString VoiceRecording::tkkk() const {
  return ctx_.folder.folder(QStringLiteral("TKKK"));
}
QString VoiceRecording::tmpk() const {
  return ctx_.folder.folder(QStringLiteral("TMPK"));
}

void VoiceRecording::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  auto click = [this](QPushButton* b, void (VoiceRecording::*f)()) {
    if (b) QObject::connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
  };
  auto menu = [this](QAction* a, void (VoiceRecording::*f)()) {
    if (a) QObject::connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
  };
  auto tick = [this](QTimer* t, void (VoiceRecording::*f)()) {
    if (t) QObject::connect(t, &QTimer::timeout, this, [this, f] { (this->*f)(); });
  };
  click(c->CmdRec, &VoiceRecording::CmdRec_Click);
  click(c->BtnMix, &VoiceRecording::BtnMix_Click);
  click(c->Cominput, &VoiceRecording::Cominput_Click);
  click(c->Comout, &VoiceRecording::Comout_Click);
  click(c->cmdstop, &VoiceRecording::cmdstop_Click);
  menu(c->wavp3, &VoiceRecording::wavp3_Click);
  tick(c->Timer3, &VoiceRecording::Timer3_Timer);
  tick(c->TmrStart, &VoiceRecording::TmrStart_Timer);
  if (c->cmbInput)
    QObject::connect(c->cmbInput, &QComboBox::activated, this,
                     [this](int i) { cmbInput_Click(i); });
  if (c->sldInputLevel)
    QObject::connect(c->sldInputLevel, &QSlider::valueChanged, this,
                     [this] { sldInputLevel_Change(); });
  if (c->mnutil) {
    QAction* a = c->mnutil->addAction(QStringLiteral("Correzione Latenza Registrazione..."));
    a->setObjectName(QStringLiteral("mnuLatency"));
    QObject::connect(a, &QAction::triggered, this, [this] { latencyMenu_Click(); });
  }
}

void VoiceRecording::createEncoder() {
  if (!encoder_) encoder_ = std::make_unique<record::cLameEncoder>();
}

// ---- arming -------------------------------------------------------------------------------

void VoiceRecording::CmdRec_Click() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (s.SongPath.right(3).toUpper() == QLatin1String("KPX")) {
    ctx_.dialogs.msgBox(QStringLiteral("La Registrazione non è possibile con i file KPX "),
                        MsgButtons::Ok, MsgIcon::Question, QStringLiteral("Recorder"));
    return;
  }
  if (s.PlaylistShown) {
    ctx_.dialogs.msgBox(QStringLiteral("Operazione non possibile con EXPLORER Attivo "),
                        MsgButtons::Ok, MsgIcon::Question, QStringLiteral("Recorder"));
    return;
  }
  if (!c) return;
  // The take about to be made writes where the last one is.
  if (!life_.keepUnsavedWork()) return;
  setOn(c->CmdRec, false);
  setOn(c->CmdPause, false);
  if (songKind(s.SongPath) != SongKind::Midi) setOn(c->Cmd_Stop, false);
  s.RecordArmed = true;
  ctx_.songPlayer().setWindowPhase(song::PlayerPhase::Armed);
  for (ui::Label* l : c->LblTm) setShown(l, true);
  setOn(c->cmdplaystop, true);
  ctx_.subsystems.levelWindow().showLevelWindow();
}

// ---- count-in and captures ----------------------------------------------------------------

void VoiceRecording::Encode_Wave() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  for (ui::Label* l : c->LblTm) setShown(l, false);
  for (QTimer* t : {c->TimTps, c->tmrMidiTest, c->Timer1, c->tmrSYLTmp3}) stop(t);

  start(c->TmrStart);
  countingIn_ = true;
  ctx_.songPlayer().setWindowPhase(song::PlayerPhase::CountIn);
  countInCancelled_ = false;
  for (int i = 0; i < 4 && !countInCancelled_; ++i) {
    ctx_.pause.doEvents();
    if (!countInCancelled_) ctx_.pause.wait(1000);
  }
  if (!countInCancelled_) ctx_.pause.doEvents();
  stop(c->TmrStart);
  if (!countInCancelled_) ctx_.pause.wait(500);
  countingIn_ = false;
  if (countInCancelled_) {
    // Given up before it began: nothing was captured, nothing is kept.
    setShown(c->PicStart, false);
    Annulla_Rec();
    return;
  }
  setShown(c->PicStart, true);

  for (QTimer* t : {c->TimTps, c->tmrMidiTest, c->Timer1, c->tmrSYLTmp3}) start(t);

  QDir().mkpath(tkkk());
  const QByteArray backing = QFile::encodeName(QDir(tkkk()).filePath(kBackingName));
  backingStart_ = 0;
  backingFaultShown_ = journalFaultShown_ = faultShown_ = backingCut_ = false;
  // A disk that fills during the take cuts the backing there instead of losing it.
  backingEncoder_ = BASS_Encode_Start(
      s.PlayChannel, backing.constData(),
      BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT | BASS_ENCODE_KEEP_PART, nullptr, nullptr);
  backingStarted_ = backingEncoder_ != 0;
  if (!backingEncoder_) life_.Error_(QStringLiteral("Can't RECORDING"));

  if (!s.RecordArmed) return;
  noteUnsaved();
  start(c->Timer3);
  setOn(c->Picture2, true);
  capture_.setFolder(tkkk());
  capture_.StartVoiceRec();
  recording_ = true;
}

bool VoiceRecording::keepUnsavedWork() {
  return life_.keepUnsavedWork();
}

void VoiceRecording::noteUnsaved() {
  QString why;
  if (!markUnsaved(tkkk(), ctx_.state.SongPath, &why))
    std::fprintf(stderr, "quorvel: the take will not be kept at the next load: %s\n",
                 qPrintable(why));
}

void VoiceRecording::endTake() {
  // The backing's file is closed with its sizes, and so is the voice's copy on disk.
  if (recording_)
    if (const HSTREAM ch = ctx_.state.PlayChannel.load()) BASS_Encode_Stop(ch);
  backingEncoder_ = 0;
  recording_ = false;
  capture_.StopVoiceRec();
}

bool VoiceRecording::stopWithoutTake() {
  if (countingIn_) {
    countInCancelled_ = true;  // the play click ends it and tidies up
    return true;
  }
  if (!ctx_.state.RecordArmed || recording_) return false;
  // Armed and stopped before play: there is no take to ask about.
  Annulla_Rec();
  return true;
}

void VoiceRecording::noteBackingStart() {
  if (backingStart_ > 0 || !backingEncoder_) return;
  backingStart_ = BASS_Encode_GetStartTime(backingEncoder_);
}

int64_t VoiceRecording::voiceShift() const {
  return record::voiceShiftFrames(backingStart_, capture_.startTime(), correctionMs_);
}

void VoiceRecording::checkCaptureFaults() {
  // Said once each, while the take goes on: what is lost and what is kept.
  if (!faultShown_ && capture_.endedBy() != record::VoiceCapture::Ended::No) {
    faultShown_ = true;
    const QString why =
        capture_.endedBy() == record::VoiceCapture::Ended::SizeLimit
            ? QStringLiteral(
                  "La registrazione della voce ha raggiunto il limite di un file WAV "
                  "(circa 3 ore e 22 minuti) e si è fermata.")
            : QStringLiteral("Memoria insufficiente: la registrazione della voce si è fermata.");
    ctx_.dialogs.msgBox(why + QStringLiteral("\r\n\r\nLa voce registrata fin qui è conservata."),
                        MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Recorder"));
  }
  if (!journalFaultShown_ && !capture_.journalFault().isEmpty()) {
    journalFaultShown_ = true;
    ctx_.dialogs.msgBox(
        QStringLiteral("La copia su disco della voce non viene più scritta: %1\r\n\r\n"
                       "La voce resta in memoria; libera spazio prima di premere Stop.")
            .arg(capture_.journalFault()),
        MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Recorder"));
  }
  if (!backingFaultShown_ && backingEncoder_ && ctx_.state.PlayChannel &&
      BASS_Encode_IsActive(backingEncoder_) == BASS_ACTIVE_STOPPED) {
    // Stopped by a failed write, or gone with a song that freed itself at its end.
    const bool failed =
        !BASS_Encode_Stop(backingEncoder_) &&
        (BASS_ErrorGetCode() == BASS_ERROR_WRITE || BASS_ErrorGetCode() == BASS_ERROR_FILELIMIT);
    const QString why = QString::fromLocal8Bit(BASS_Encode_ErrorText());
    backingEncoder_ = 0;
    if (!failed) return;
    backingFaultShown_ = backingCut_ = true;
    ctx_.dialogs.msgBox(
        QStringLiteral("La base (BackingTrack.WAV) non può essere scritta: %1\r\n\r\n"
                       "La base registrata fin qui è conservata; la voce continua a essere "
                       "registrata.")
            .arg(why.isEmpty() ? QStringLiteral("errore di scrittura") : why),
        MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Recorder"));
  }
}

void VoiceRecording::Timer3_Timer() {
  if (Controls* c = ctx_.controls; c && c->Picture2)
    c->Picture2->setVisible(!c->Picture2->isVisible());
  if (!recording_) return;
  noteBackingStart();
  checkCaptureFaults();
}

void VoiceRecording::TmrStart_Timer() {
  if (Controls* c = ctx_.controls; c && c->PicStart)
    c->PicStart->setVisible(!c->PicStart->isVisible());
}

// ---- the end of a take --------------------------------------------------------------------

void VoiceRecording::progressDisplay(std::initializer_list<int> steps) {
  Controls* c = ctx_.controls;
  QProgressBar* bar = c ? c->Pbregg : nullptr;
  setShown(bar, true);
  for (int v : steps) {
    ctx_.pause.wait(1000);
    if (bar) bar->setValue(v);
    ctx_.pause.busyProgress(v);
  }
  setShown(bar, false);
}

bool VoiceRecording::writeVoiceFile(int64_t shiftFrames) {
  QString why;
  while (!capture_.WriteVoiceFile(shiftFrames, &why)) {
    const MsgAnswer a = ctx_.dialogs.msgBox(
        QStringLiteral("Non è possibile scrivere %1: %2\r\n\r\nLa registrazione è ancora in "
                       "memoria: libera spazio e premi OK per riprovare.")
            .arg(capture_.voicePath(), why),
        MsgButtons::OkCancel, MsgIcon::Exclamation, QStringLiteral("Recorder"));
    if (a != MsgAnswer::Ok) return false;
  }
  return true;
}

bool VoiceRecording::FinishRecording(const QString& title) {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  const bool fromMidi = title == QLatin1String("RECORDER");
  // However the take ends, the song is back to loaded after it.
  ctx_.songPlayer().setWindowPhase(song::PlayerPhase::Finishing);
  const auto finished =
      qScopeGuard([this] { ctx_.songPlayer().setWindowPhase(song::PlayerPhase::Loaded); });
  waitCursor();
  std::optional<ui::Busy> busy;
  busy.emplace(ctx_.pause, QStringLiteral("Chiusura della registrazione..."));
  if (c) {
    setShown(c->PicStart, false);
    setShown(c->Picture2, false);
    stop(c->Timer3);
    if (fromMidi) setOn(c->Cmd_play, false);
  }
  if (recording_) {
    noteBackingStart();
    checkCaptureFaults();
  }
  if (const HSTREAM ch = s.PlayChannel.exchange(0)) {
    if (!BASS_Encode_Stop(ch) &&
        (BASS_ErrorGetCode() == BASS_ERROR_WRITE || BASS_ErrorGetCode() == BASS_ERROR_FILELIMIT) &&
        !backingFaultShown_) {
      backingCut_ = true;
      ctx_.dialogs.msgBox(QStringLiteral("La base (BackingTrack.WAV) non può essere scritta: %1")
                              .arg(QString::fromLocal8Bit(BASS_Encode_ErrorText())),
                          MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Recorder"));
    }
    BASS_StreamFree(ch);
  }
  backingEncoder_ = 0;
  recording_ = false;
  capture_.StopVoiceRec();
  const bool voiceWritten = writeVoiceFile(voiceShift());

  progressDisplay({20, 40, 60, 100});
  busy.reset();

  normalCursor();
  reportWhatWasKept(voiceWritten);
  const MsgAnswer answer =
      ctx_.dialogs.msgBox(QStringLiteral("Crea KPX(SI)  Crea Wave(NO) "), MsgButtons::YesNoCancel,
                          MsgIcon::Information, title);
  if (answer == MsgAnswer::Cancel) {
    Annulla_Rec();
    return true;
  }
  if (answer == MsgAnswer::Yes) {
    s.RecordArmed = false;
    if (c) {
      setOn(c->BtnMix, true);
      for (ui::Label* l : c->LblTm) setShown(l, false);
    }
    s.releaseRecBuffer();
    const bool made = Mp3Enc();
    if (fromMidi && made)
      ctx_.dialogs.msgBox(QStringLiteral("Done!"), MsgButtons::Ok, MsgIcon::Question);
    return true;
  }
  AudioMixer();
  s.releaseRecBuffer();
  if (c && !fromMidi) {
    setOn(c->CmdPlw, false);
    setOn(c->CmdRec, false);
    setOn(c->cmdplaystop, false);
    for (ui::Label* l : c->LblTm) setShown(l, false);
  }
  return false;
}

void VoiceRecording::reportWhatWasKept(bool voiceWritten) {
  record::TakeOutcome take;
  take.backingStarted = backingStarted_;
  take.backingCut = backingCut_;
  take.backingSeconds = record::wavSeconds(QDir(tkkk()).filePath(kBackingName));
  take.voiceWritten = voiceWritten;
  take.voiceCut = capture_.endedBy() != record::VoiceCapture::Ended::No;
  take.voiceSeconds = record::wavSeconds(capture_.voicePath());
  const QString text = record::whatWasKept(take);
  if (!text.isEmpty())
    ctx_.dialogs.msgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Recorder"));
}

void VoiceRecording::Annulla_Rec() {
  PlayerState& s = ctx_.state;
  // The song as its load left it, so the next play of any song is not taken for this one.
  backToLoaded(ctx_, life_);
  s.releaseRecBuffer();
  markSaved(tkkk());  // thrown away on purpose: nothing to keep at the next load
  normalCursor();
  ctx_.dialogs.msgBox(QStringLiteral("Registrazione Annullata"), MsgButtons::Ok, MsgIcon::Question);
}

// ---- MP3 files for a package --------------------------------------------------------------

bool VoiceRecording::encodeToMp3(const QString& wav, const QString& mp3, double from,
                                 double share) {
  createEncoder();
  if (!QFile::exists(wav)) {
    // The encoder would keep its last file name and encode that one instead.
    QFile::remove(mp3);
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
  int made = 0;
  {
    // The progress is the encoder's own, not fixed seconds around it.
    ui::Busy busy(ctx_.pause, QStringLiteral("Codifica MP3..."));
    QDir().mkpath(tmpk());
    const QString backing = QDir(tkkk()).filePath(kBackingName);
    const QString voice = QDir(tkkk()).filePath(record::kVoiceFileName);
    const double b = double(std::max<qint64>(QFileInfo(backing).size(), 0));
    const double v = double(std::max<qint64>(QFileInfo(voice).size(), 0));
    const double first = b + v > 0 ? b / (b + v) : 0.5;
    made +=
        encodeToMp3(backing, QDir(tmpk()).filePath(QStringLiteral("BackingTrack.MP3")), 0, first);
    made += encodeToMp3(voice, QDir(tmpk()).filePath(QStringLiteral("vocaltrack.MP3")), first,
                        1 - first);
    if (s.MidiMode) {
      Lrc_batch(s.SongPath, ctx_.folder.path, s.MidiTempoFactor.load(),
                ctx_.subsystems.settings().lyricEncoding());
      s.MidiMode = false;
    }
    busy.progress(100);
  }
  normalCursor();
  if (made == 0) {
    ctx_.dialogs.msgBox(QStringLiteral("Nessuna traccia della registrazione è stata codificata: "
                                       "il pacchetto non può essere creato."),
                        MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    return false;
  }
  return ctx_.subsystems.package().showPackageBuilder();
}

// ---- mixdowns -----------------------------------------------------------------------------

bool VoiceRecording::mixdownWithRetry(const std::function<HSTREAM()>& make,
                                      const std::function<void()>& free, bool& running,
                                      const record::MixStep& step) {
  const QString target = QDir(ctx_.folder.path).filePath(record::kLiveTrackName);
  for (;;) {
    QFile::remove(target);
    const HSTREAM mixer = make();
    const record::MixdownOutcome out = record::mixToWav(mixer, target, running, step);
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
    setOn(c->CmdRec, false);
    setOn(c->Cmd_play, false);
    setOn(c->CmdPlw, false);
    setShown(c->LblTm[0], false);
    setShown(c->Picture2, false);
    stop(c->tmrMidiTest);
  }
  QDir::setCurrent(ctx_.folder.path);
  record::RecordingMix mix;
  bool written = true, withBacking = true, withVoice = true;
  if (recordingMix.enter()) {
    ui::Busy busy(ctx_.pause, QStringLiteral("Missaggio..."));
    written = mixdownWithRetry(
        [&] {
          mix = record::makeRecordingMixer(QDir(tkkk()).filePath(kBackingName),
                                           QDir(tkkk()).filePath(record::kVoiceFileName));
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
  if (written && (withBacking || withVoice)) SaveWave();
}

void VoiceRecording::BtnMix_Click() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  // The mixdown writes LiveTrack.wav: a mix not saved before goes first.
  if (!life_.keepUnsavedWork()) return;
  s.Tracks = TrackTable{};
  waitCursor();
  setOn(c->BtnMix, false);
  stop(c->tmrMidiTest);
  QDir::setCurrent(ctx_.folder.path);

  // The tracks the player plays from the package: alphabetical, at most three.
  const QString folder = tmpk();
  const QStringList tracks = package::orderTracks(
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name));
  HSTREAM mixer = 0;
  auto make = [&]() -> HSTREAM {
    s.Tracks = TrackTable{};
    mixer = record::makeDecodingMixer();
    s.PlayChannel = mixer;
    for (const QString& name : tracks) {
      const int n = s.Tracks.TrackCount;
      if (QCheckBox* box = c->Check1[size_t(n)]) {
        box->setEnabled(true);
        // Ticked as a click ticks it, so its handler gives the muted track its slider back.
        if (!box->isChecked()) box->click();
      }
      s.Tracks.MemberNames[size_t(n)] = name;
      s.Tracks.TrackStreams[size_t(n)] = record::addTempoSource(mixer, QDir(folder).filePath(name));
      s.Tracks.TrackCount = int16_t(n + 1);
    }
    if (std::all_of(s.Tracks.TrackStreams.begin(), s.Tracks.TrackStreams.end(),
                    [](HSTREAM t) { return t == 0; })) {
      // A mixer without sources never ends: no track is an empty mixdown.
      BASS_StreamFree(mixer);
      mixer = 0;
      s.PlayChannel = 0;
      return mixer;
    }
    const QString settings =
        findNoCase(ctx_.folder.folder(QStringLiteral("SONGCUSTOM")), s.SongFileName + ".txt");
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
  auto free = [&] {
    record::freeMixer(
        mixer, {s.Tracks.TrackStreams[0], s.Tracks.TrackStreams[1], s.Tracks.TrackStreams[2]});
    s.Tracks.TrackStreams = {};
    s.PlayChannel = 0;
  };
  bool written = true;
  if (packageMix.enter()) {
    noteUnsaved();
    ui::Busy busy(ctx_.pause, QStringLiteral("Missaggio..."));
    setShown(c->Pbregg, true);
    written = mixdownWithRetry(make, free, packageMix.running, [&](uint32_t position) {
      if (c->lblPos) c->lblPos->setText(QStringLiteral("Pos: ") + QString::number(position));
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
  if (c->Pbregg) c->Pbregg->setValue(100);
  setShown(c->Pbregg, false);
  normalCursor();
  if (written) {
    ctx_.dialogs.msgBox(QStringLiteral("Fatto!"), MsgButtons::Ok, MsgIcon::Question);
    SaveWave();
  }

  BASS_Free();
  s.PlayChannel = 0;
  s.Tracks.TrackStreams = {};
  for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(QDir(folder).filePath(f));
  life_.PerPausa();
}

void VoiceRecording::SaveWave() {
  ui::FileRequest r;
  r.title = QStringLiteral("Save WAVE File As");
  r.filter = QStringLiteral("File Wave (*.wav)|*.wav");
  r.filterIndex = 1;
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
  if (Controls* c = ctx_.controls) setOn(c->mnutil, true);
  // Still the mixdown's: what follows it (the take's buttons, the package's clean-up) must
  // not meet a song loaded in this second.
  ui::Busy busy(ctx_.pause, QStringLiteral("Salvataggio del missaggio..."));
  ctx_.pause.wait(1000);
  busy.progress(100);
}

// ---- inputs, level, mixers, cmdstop -------------------------------------------------------

void VoiceRecording::cmbInput_Click(int index) {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c || !c->cmbInput) return;
  if (s.RecInputIndex >= 0) s.RecInputIndex = index;
  for (int i = 0; i < c->cmbInput->count(); ++i) BASS_RecordSetInput(i, BASS_INPUT_OFF, -1.0f);
  BASS_RecordSetInput(s.RecInputIndex, BASS_INPUT_ON, -1.0f);
  setShown(c->cmbInput, false);
}

void VoiceRecording::sldInputLevel_Change() {
  Controls* c = ctx_.controls;
  if (c && c->sldInputLevel && c->TextRec)
    c->TextRec->setText(QString::number(100 - c->sldInputLevel->value()));
}

void VoiceRecording::Cominput_Click() {
  startMixer(QStringLiteral("4"));
}
void VoiceRecording::Comout_Click() {
  startMixer(QStringLiteral("3"));
}

void VoiceRecording::cmdstop_Click() {
  Controls* c = ctx_.controls;
  if (!c) return;
  stop(c->Timer1);
  stop(c->tmrPlaybackPosition);
  life_.enamenu();
  setOn(c->dlsbank, true);
  setOn(c->cmdstop, false);
  ctx_.state.StreamEnded = false;
  setOn(c->Picture2, false);
  stop(c->Timer1);
  stop(c->Timer3);
}

void VoiceRecording::latencyMenu_Click() {
  if (const auto v = record::latencyDialog(ctx_, correctionMs_)) correctionMs_ = *v;
}

void VoiceRecording::wavp3_Click() {
  // The converter next to the player in a build, in PREFIX/lib/quorvel when installed;
  // nothing when it is not there.
  const QDir bin(ctx_.folder.installDir.isEmpty() ? ctx_.folder.path : ctx_.folder.installDir);
  for (const QString& exe : {bin.filePath(QStringLiteral("mp3enc")),
                             bin.filePath(QStringLiteral("../lib/quorvel/mp3enc"))})
    if (QFile::exists(exe)) {
      QProcess::startDetached(exe, {});
      return;
    }
}

}  // namespace quorvel
