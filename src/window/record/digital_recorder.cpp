/*
 * Records the input alone through the VoiceRecording it shares with the rest of the window, and
 * copies the result to a file the user names. The steps are mnew, Start_Dig, Stop_dig and
 * Save_Digit, and each handler switches on the button for the next, which is what keeps them in
 * order. TmrDigit drives the clock through DigitalSeconds in the shared state. An unsaved mark on
 * the TKKK folder is set at the start and cleared after a successful save.
 */
#include "window/record/digital_recorder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "appdata/take_rescue.h"
#include "common/output_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "record/mixdown.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/record/voice_recording.h"
#include "song/song_player.h"

namespace quorvel {

using ui::MsgButtons;
using ui::MsgIcon;

// Minutes are not wrapped into hours: 75 seconds give "01" and "15", 6000 give "100" and "00".
DigitalClock digitalClock(int seconds) {
  return {QStringLiteral("%1").arg(seconds / 60, 2, 10, QLatin1Char('0')),
          QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'))};
}

DigitalRecorder::DigitalRecorder(AppContext& ctx, VoiceRecording& recording)
    : ctx_(ctx), rec_(recording) {}

void DigitalRecorder::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  // Buttons that do not exist are skipped. With this as context, the connections end when the
  // recorder is destroyed.
  auto click = [this](QPushButton* b, void (DigitalRecorder::*f)()) {
    if (b) QObject::connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
  };
  click(c->Start_Dig, &DigitalRecorder::Start_Dig_Click);
  click(c->Stop_dig, &DigitalRecorder::Stop_dig_Click);
  click(c->Save_Digit, &DigitalRecorder::Save_Digit_Click);
  if (c->mnew) QObject::connect(c->mnew, &QAction::triggered, this, [this] { mnew_Click(); });
  if (c->TmrDigit)
    QObject::connect(c->TmrDigit, &QTimer::timeout, this, [this] { TmrDigit_Timer(); });
}

void DigitalRecorder::mnew_Click() {
  Controls* c = ctx_.controls;
  // A refusal returns before anything has been touched, so the window and the files stay as they
  // were.
  if (!c) return;
  // The new recording writes TKKK's voice file and drops LiveTrack.wav: unsaved ones go first.
  if (!rec_.keepUnsavedWork()) return;
  stop(c->Timer3);
  setOn(c->Picture2, false);
  setOn(c->Cmd_play, false);
  setOn(c->Cmd_Stop, false);
  ctx_.state.StreamEnded = false;
  QFile::remove(QDir(ctx_.folder.path).filePath(record::kLiveTrackName));
  setOn(c->Start_Dig, true);
  // Stays off until savemicro has run, which switches it on again whether the save was cancelled,
  // failed or succeeded.
  setOn(c->CmdCarica, false);
}

void DigitalRecorder::Start_Dig_Click() {
  Controls* c = ctx_.controls;
  if (!c) return;
  const DigitalClock zero = digitalClock(0);
  if (c->lblTime) c->lblTime->setText(QStringLiteral("00") + ":" + QStringLiteral("00"));
  if (c->lblS) c->lblS->setText(zero.seconds);
  if (c->lblM) c->lblM->setText(zero.minutes);
  ctx_.state.DigitalSeconds = 0;
  start(c->Timer3);
  setOn(c->Picture2, true);
  setOn(c->Start_Dig, false);
  setOn(c->Stop_dig, true);
  start(c->TmrDigit);
  const QString tkkk = ctx_.folder.folder(QStringLiteral("TKKK"));
  QString why;
  // Marked before capture begins, so the folder already counts as unsaved if the program ends
  // during the recording. If marking fails, recording goes on and only stderr tells.
  if (!markUnsaved(tkkk, QString(), &why))
    std::fprintf(stderr, "quorvel: the recording will not be kept at the next load: %s\n",
                 qPrintable(why));
  // The folder must be set before StartVoiceRec, so that the recording goes to TKKK.
  rec_.capture().setFolder(tkkk);
  rec_.capture().StartVoiceRec();
  ctx_.songPlayer().setWindowPhase(song::PlayerPhase::DigitalRecording);
}

void DigitalRecorder::TmrDigit_Timer() {
  Controls* c = ctx_.controls;
  // Seconds are counted by timer ticks, starting from the 0 set in Start_Dig_Click, and go on
  // counting even where the labels are absent.
  ++ctx_.state.DigitalSeconds;
  const DigitalClock t = digitalClock(ctx_.state.DigitalSeconds);
  if (c && c->lblS) c->lblS->setText(t.seconds);
  if (c && c->lblM) c->lblM->setText(t.minutes);
}

void DigitalRecorder::Stop_dig_Click() {
  Controls* c = ctx_.controls;
  if (!c) return;
  stop(c->Timer3);
  setOn(c->Picture2, false);
  setOn(c->Stop_dig, false);
  setOn(c->Save_Digit, true);
  stop(c->TmrDigit);
  // Capture ends before the voice file is written, so the file holds the complete recording;
  // savemicro later copies that file. The player's phase, changed at the start, is given back
  // last.
  rec_.capture().StopVoiceRec();
  rec_.writeVoiceFile(0);
  ctx_.songPlayer().backToSongPhase();
}

void DigitalRecorder::Save_Digit_Click() {
  // Off while the file dialog and the copy run; a failed copy switches it on again for another
  // try.
  if (Controls* c = ctx_.controls) setOn(c->Save_Digit, false);
  savemicro();
}

void DigitalRecorder::savemicro() {
  Controls* c = ctx_.controls;
  ui::FileRequest r;
  r.title = QStringLiteral("Save WAVE File As");
  r.filterIndex = 1;
  r.filter = QStringLiteral("File Wave (*.wav)|*.wav");
  r.flags = ui::fileflags::OverwritePrompt;
  const ui::FileAnswer a = ctx_.dialogs.saveFile(r);
  // An empty name counts as a cancel. The unsaved mark is left in place, since nothing was copied.
  if (a.cancelled || a.fileName.isEmpty()) {
    if (c) setOn(c->CmdCarica, true);
    QGuiApplication::restoreOverrideCursor();
    return;
  }
  const QString voice = rec_.capture().voicePath();
  QFile in(voice);
  QString why;
  bool ok = in.open(QIODevice::ReadOnly);
  if (!ok) why = QStringLiteral("cannot read %1: %2").arg(voice, in.errorString());
  if (ok) {
    OutputFile out(a.fileName);
    ok = out.open(&why);
    QByteArray chunk;
    // Copies in pieces of 1 MiB, so a long recording is never held in memory whole: 2.5 MiB takes
    // reads of 1, 1 and 0.5, then an empty one ends the loop. ok is tested first, so a failed
    // write stops the reading and its reason stays in why.
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
      ok = out.write(chunk.constData(), chunk.size(), &why);
    // Committed only when no write has failed.
    if (ok) ok = out.commit(&why);
  }
  QGuiApplication::restoreOverrideCursor();
  ctx_.state.StreamEnded = false;
  if (c) setOn(c->CmdCarica, true);
  if (!ok) {
    // The voice file was opened for reading only, so it is intact and a retry can copy it again.
    ctx_.dialogs.msgBox(QStringLiteral("La registrazione non è stata salvata: %1\r\n\r\nResta in "
                                       "%2; premi Save per riprovare.")
                            .arg(why, QDir::toNativeSeparators(voice)),
                        MsgButtons::Ok, MsgIcon::Exclamation);
    if (c) setOn(c->Save_Digit, true);
    return;
  }
  // Reached only after the commit, so a failed save leaves the recording marked as unsaved.
  markSaved(ctx_.folder.folder(QStringLiteral("TKKK")));
  ctx_.dialogs.msgBox(QStringLiteral("Done!"), MsgButtons::Ok, MsgIcon::None);
}

}  // namespace quorvel
