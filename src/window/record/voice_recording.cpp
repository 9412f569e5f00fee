/*
 * Arms a recording, counts it in, captures the song and the voice at the same time and ends both
 * captures. Arming only sets RecordArmed; Encode_Wave then waits through the count-in, puts an
 * encoder on the song's channel and starts the voice capture, both writing into TKKK. Timer3 polls
 * the two captures for faults and for the moment the backing began, which together with the
 * voice's start time and the latency correction gives the shift that lines them up. The count-in
 * processes events while it waits, so a stop pressed there only leaves a flag that the waiting
 * code acts on.
 */
#include "window/record/voice_recording.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "appdata/take_rescue.h"
#include "common/output_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "record/alignment.h"
#include "record/lame_encoder.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/record/latency_dialog.h"
#include "window/record/voice_recording_parts.h"
#include "song/song_player.h"

namespace quorvel {

using namespace voice_recording_parts;

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

void voice_recording_parts::waitCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
// Override cursors stack up, one for each waitCursor call, so all of them are popped. One call is
// enough after nested waits, such as encodeToMp3 inside Mp3Enc, but it also drops a cursor that
// other code has pushed.
void voice_recording_parts::normalCursor() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

namespace {

// The desktop's sound mixer on one of its tabs, when the machine has it.
void startMixer(const QString& tab) {
  // The path is empty when the program is not found, and the button then does nothing. Started
  // detached, the mixer stays open after the player closes.
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
  if (!exe.isEmpty()) QProcess::startDetached(exe, {QStringLiteral("--tab=") + tab});
}

}  // namespace

double readLatencyCorrection(const QString& appFolder) {
  QFile f(QDir(appFolder).filePath(kLatencyFile));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const double v = QString::fromLatin1(f.read(64)).trimmed().toDouble(&ok);
  // The text "nan" or "inf" parses without error, hence the finite test. A value out of range is
  // dropped, not clamped: 1000 is accepted, 1000.5 gives 0.
  return ok && std::isfinite(v) && std::fabs(v) <= 1000 ? v : 0;
}

bool writeLatencyCorrection(const QString& appFolder, double ms, QString* error) {
  // Six significant digits are kept: 12.3456789 is stored as 12.3457.
  return writeFileAtomically(QDir(appFolder).filePath(kLatencyFile),
                             QByteArray::number(ms, 'g', 6) + "\r\n", error);
}

VoiceRecording::VoiceRecording(AppContext& ctx, AppLifecycle& life)
    : ctx_(ctx), life_(life), capture_(ctx.state) {
  // Read from the file once; later changes come through latencyMenu_Click.
  correctionMs_ = readLatencyCorrection(ctx_.folder.path);
}

// Defaulted here and not in the header, because the unique_ptr must see the whole cLameEncoder to
// delete it and the header only declares it.
VoiceRecording::~VoiceRecording() = default;

QString VoiceRecording::tkkk() const {
  return ctx_.folder.folder(QStringLiteral("TKKK"));
}
QString VoiceRecording::tmpk() const {
  return ctx_.folder.folder(QStringLiteral("TMPK"));
}

// To be called once, after the controls exist: a second call would connect each slot again and add
// a second latency entry to the menu. Widgets that are null are skipped one by one.
void VoiceRecording::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  // With `this` as context object, the connection goes when the recorder does, so the lambda can't
  // run on a destroyed one. The same holds for the other helpers.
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

// Made at the first need and then reused; encodeToMp3 calls it before each file, so a repeated
// call must change nothing.
void VoiceRecording::createEncoder() {
  if (!encoder_) encoder_ = std::make_unique<record::cLameEncoder>();
}

// ---- arming -------------------------------------------------------------------------------

void VoiceRecording::CmdRec_Click() {
  // Each refusal comes before the first change of state, so a refused click leaves buttons, phase
  // and RecordArmed as they were.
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
  // With a MIDI song Cmd_Stop keeps its state here.
  if (songKind(s.SongPath) != SongKind::Midi) setOn(c->Cmd_Stop, false);
  // Encode_Wave starts the voice only with this set, stopWithoutTake looks at it to cancel before
  // play, and AudioMixer does nothing without it.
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
  // The same four timers start again after the count-in; a cancelled one leaves them to
  // Annulla_Rec's reset.
  for (QTimer* t : {c->TimTps, c->tmrMidiTest, c->Timer1, c->tmrSYLTmp3}) stop(t);

  start(c->TmrStart);
  countingIn_ = true;
  ctx_.songPlayer().setWindowPhase(song::PlayerPhase::CountIn);
  countInCancelled_ = false;
  // Nominally 4 × 1000 ms here and 500 ms below, 4.5 seconds in all. The flag is tested again
  // after doEvents, since the stop click may have been handled just there; the remaining waits are
  // then skipped.
  for (int i = 0; i < 4 && !countInCancelled_; ++i) {
    ctx_.pause.doEvents();
    if (!countInCancelled_) ctx_.pause.wait(1000);
  }
  if (!countInCancelled_) ctx_.pause.doEvents();
  stop(c->TmrStart);
  if (!countInCancelled_) ctx_.pause.wait(500);
  // From here a stop is no longer a cancelled count-in, and stopWithoutTake goes by RecordArmed
  // and recording_ instead.
  countingIn_ = false;
  if (countInCancelled_) {
    // Given up before it began: nothing was captured, nothing is kept.
    setShown(c->PicStart, false);
    Annulla_Rec();
    return;
  }
  // TmrStart may have left the picture hidden in mid-blink.
  setShown(c->PicStart, true);

  for (QTimer* t : {c->TimTps, c->tmrMidiTest, c->Timer1, c->tmrSYLTmp3}) start(t);

  QDir().mkpath(tkkk());
  const QByteArray backing = QFile::encodeName(QDir(tkkk()).filePath(kBackingName));
  // Zero means not known yet. A start time left from the last take would keep noteBackingStart
  // from asking for the new one and shift the voice wrongly.
  backingStart_ = 0;
  backingFaultShown_ = journalFaultShown_ = faultShown_ = backingCut_ = false;
  // A disk that fills during the take cuts the backing there instead of losing it.
  backingEncoder_ = BASS_Encode_Start(
      s.PlayChannel, backing.constData(),
      BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT | BASS_ENCODE_KEEP_PART, nullptr, nullptr);
  // Kept apart from the handle, which is zeroed when the backing ends, so that reportWhatWasKept
  // can still tell a backing that was cut from one that never started.
  backingStarted_ = backingEncoder_ != 0;
  if (!backingEncoder_) life_.Error_(QStringLiteral("Can't RECORDING"));

  if (!s.RecordArmed) return;
  // Marked before the voice capture begins, so the mark covers the take from its start.
  // Annulla_Rec and a successful SaveWave remove it.
  noteUnsaved();
  start(c->Timer3);
  setOn(c->Picture2, true);
  capture_.setFolder(tkkk());
  capture_.StartVoiceRec();
  // Set last: until then Timer3 only blinks and looks at no capture.
  recording_ = true;
}

bool VoiceRecording::keepUnsavedWork() {
  return life_.keepUnsavedWork();
}

// A mark that can't be written does not stop the take; the reason goes to stderr only.
void VoiceRecording::noteUnsaved() {
  QString why;
  if (!markUnsaved(tkkk(), ctx_.state.SongPath, &why))
    std::fprintf(stderr, "quorvel: the take will not be kept at the next load: %s\n",
                 qPrintable(why));
}

// Ends the captures with no question asked. Unlike FinishRecording it neither writes the voice
// file nor frees the song's stream. Given a channel, BASS_Encode_Stop ends the encoders set on it.
void VoiceRecording::endTake() {
  // The backing's file is closed with its sizes, and so is the voice's copy on disk.
  if (recording_)
    if (const HSTREAM ch = ctx_.state.PlayChannel.load()) BASS_Encode_Stop(ch);
  backingEncoder_ = 0;
  recording_ = false;
  capture_.StopVoiceRec();
}

// True when the stop has been dealt with here; false when nothing is armed or a take is running,
// which leaves the stop to the caller.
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

// Asked again until a positive time comes, then kept, because voiceShift needs it after the
// encoder has gone.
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
    // Set before the box opens; a Timer3 tick while it is up would otherwise show it again. The
    // two flags below follow the same order.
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
    // Cleared for either cause, so this branch runs once for an encoder. One that ended with its
    // song is no fault and gets no box.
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
  // Must precede the fault check, which may zero the encoder's handle and with it the last chance
  // to ask for the start time.
  noteBackingStart();
  checkCaptureFaults();
}

void VoiceRecording::TmrStart_Timer() {
  if (Controls* c = ctx_.controls; c && c->PicStart)
    c->PicStart->setVisible(!c->PicStart->isVisible());
}
// ---- inputs, level, mixers, cmdstop -------------------------------------------------------

void VoiceRecording::cmbInput_Click(int index) {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c || !c->cmbInput) return;
  // A negative index stays as it is and the choice is not taken over.
  if (s.RecInputIndex >= 0) s.RecInputIndex = index;
  // All inputs go off before the chosen one goes on: with three inputs and index 1, inputs 0, 1
  // and 2 are switched off, then 1 on. The level -1 leaves each volume unchanged.
  for (int i = 0; i < c->cmbInput->count(); ++i) BASS_RecordSetInput(i, BASS_INPUT_OFF, -1.0f);
  BASS_RecordSetInput(s.RecInputIndex, BASS_INPUT_ON, -1.0f);
  setShown(c->cmbInput, false);
}

void VoiceRecording::sldInputLevel_Change() {
  Controls* c = ctx_.controls;
  // The slider runs upside down: value 30 is shown as 70. Only the text changes here.
  if (c && c->sldInputLevel && c->TextRec)
    c->TextRec->setText(QString::number(100 - c->sldInputLevel->value()));
}

void VoiceRecording::Cominput_Click() {
  startMixer(QStringLiteral("4"));
}
void VoiceRecording::Comout_Click() {
  startMixer(QStringLiteral("3"));
}

// Resets timers, menus and buttons only; the captures are ended by endTake or FinishRecording.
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
  // Without a new value the old one stays. voiceShift reads the correction when it is called, so a
  // change counts for the next voice file written.
  if (const auto v = record::latencyDialog(ctx_, correctionMs_)) correctionMs_ = *v;
}

void VoiceRecording::wavp3_Click() {
  // The converter next to the player in a build, in PREFIX/lib/quorvel when installed;
  // nothing when it is not there.
  const QDir bin(ctx_.folder.installDir.isEmpty() ? ctx_.folder.path : ctx_.folder.installDir);
  // The first path that exists is started and the search ends. With /opt/q/bin as the folder, the
  // second one tried is /opt/q/lib/quorvel/mp3enc.
  for (const QString& exe : {bin.filePath(QStringLiteral("mp3enc")),
                             bin.filePath(QStringLiteral("../lib/quorvel/mp3enc"))})
    if (QFile::exists(exe)) {
      QProcess::startDetached(exe, {});
      return;
    }
}

}  // namespace quorvel
