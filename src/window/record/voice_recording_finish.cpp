/*
 * Closes a take and turns it into whatever the user chooses. FinishRecording stops the backing's
 * encoder, frees the song's stream, writes the voice shifted to match, tells what was kept and
 * asks: yes encodes MP3 files for a package, no mixes down to one WAV, cancel throws the take
 * away. The order matters: the backing's start time is read while its encoder lives, and the voice
 * is written only after its capture has stopped. Annulla_Rec is also the way out for a recording
 * stopped before it began.
 */
#include <QDir>
#include <QProgressBar>
#include <optional>

#include "appdata/take_rescue.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "record/take_outcome.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/transport_reset.h"
#include "window/record/voice_recording.h"
#include "window/record/voice_recording_parts.h"

namespace quorvel {

using namespace voice_recording_parts;

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

// ---- the end of a take --------------------------------------------------------------------

void VoiceRecording::progressDisplay(std::initializer_list<int> steps) {
  // A paced display, not a measure of work: each step waits one second first, so the four steps of
  // FinishRecording take four seconds, after the files are written.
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
  // Tried with the same shift until it succeeds or the box is answered with anything but OK, so
  // false always means the user gave up.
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

// Returns true after a cancel or the package branch, even when no package was made, and false
// after the mixdown to WAV.
bool VoiceRecording::FinishRecording(const QString& title) {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  const bool fromMidi = title == QLatin1String("RECORDER");
  waitCursor();
  // Optional so that it can end before the questions are asked and not only when the method
  // returns.
  std::optional<ui::Busy> busy;
  busy.emplace(ctx_.pause, QStringLiteral("Chiusura della registrazione..."));
  // Until its questions are answered, nothing starts.
  song::enterPhase(ctx_.phase, song::PlayerPhase::Finishing);
  if (c) stop(c->Timer3);
  // Timer3 has just been stopped, and a short take may have ended before its first tick, so its
  // checks run one last time while the encoder still exists.
  if (recording_) {
    noteBackingStart();
    checkCaptureFaults();
  }
  // The stream is taken over from the player, and so it is freed here. A write error already shown
  // by checkCaptureFaults is not shown twice.
  if (const HSTREAM ch = ctx_.songPlayer().takeStream()) {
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
  // The shift can still be worked out: both start times are kept after their captures end.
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
    // Disarmed in this branch only. The mixdown below needs RecordArmed still set, or AudioMixer
    // would return at once.
    s.RecordArmed = false;
    if (c) setOn(c->BtnMix, true);
    // The buffer can go before the encoding, which reads the WAV files in TKKK.
    s.releaseRecBuffer();
    const bool made = Mp3Enc();
    // The take used the song's stream: the next song is loaded, or the package just made.
    song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
    if (fromMidi && made)
      ctx_.dialogs.msgBox(QStringLiteral("Done!"), MsgButtons::Ok, MsgIcon::Question);
    return true;
  }
  AudioMixer();
  s.releaseRecBuffer();
  song::enterPhase(ctx_.phase, song::PlayerPhase::Idle);
  return false;
}

void VoiceRecording::reportWhatWasKept(bool voiceWritten) {
  record::TakeOutcome take;
  take.backingStarted = backingStarted_;
  take.backingCut = backingCut_;
  // Lengths are measured from the files on disk, so the report tells what is really there,
  // whatever the flags say.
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
  backToLoaded(ctx_);
  song::enterPhase(ctx_.phase, song::PlayerPhase::Loaded);
  s.releaseRecBuffer();
  markSaved(tkkk());  // thrown away on purpose: nothing to keep at the next load
  normalCursor();
  ctx_.dialogs.msgBox(QStringLiteral("Registrazione Annullata"), MsgButtons::Ok, MsgIcon::Question);
}
}  // namespace quorvel
