#pragma once
// The recorder of the main window: arming (CmdRec), the count-in and both captures
// (Encode_Wave), the end of a take (FinishRecording) into MP3 files for a package or into
// one WAV (AudioMixer), the package mixdown (BtnMix), the recording inputs and cmdstop.
#include <QObject>
#include <QString>
#include <memory>

#include "record/mixdown.h"
#include "record/voice_capture.h"
#include "window/context/subsystems.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;

namespace record {
class cLameEncoder;
}

// The recording latency correction: milliseconds the voice arrives later than the
// devices report (negative: earlier), kept in the application folder; 0 without a file.
inline const QString kLatencyFile = QStringLiteral("reclatency.txt");
double readLatencyCorrection(const QString& appFolder);
bool writeLatencyCorrection(const QString& appFolder, double ms, QString* error);

class VoiceRecording final : public QObject, public Recorder {
 public:
  VoiceRecording(AppContext& ctx, AppLifecycle& life);
  ~VoiceRecording() override;

  void connectSignals();

  // Recorder
  void createEncoder() override;
  void Encode_Wave() override;
  bool FinishRecording(const QString& title) override;
  void endTake() override;
  bool stopWithoutTake() override;

  void CmdRec_Click();
  void Annulla_Rec();
  void AudioMixer();
  void BtnMix_Click();
  // False when no package came of it.
  bool Mp3Enc();
  void SaveWave();

  void cmbInput_Click(int index);
  void sldInputLevel_Change();
  void Cominput_Click();
  void Comout_Click();
  void cmdstop_Click();
  void latencyMenu_Click();
  void wavp3_Click();

  void Timer3_Timer();
  void TmrStart_Timer();

  // The one voice capture (the digital recorder uses it too).
  record::VoiceCapture& capture() { return capture_; }
  // Writes vocaltrack.wav; on failure says why and offers to try again while the take is
  // in memory. False when the user gave up.
  bool writeVoiceFile(int64_t shiftFrames);
  // The shift that lines the voice of the last take up with its backing.
  int64_t voiceShift() const;
  double latencyCorrectionMs() const { return correctionMs_; }
  // An unsaved take or mix moved out of the way of a new recording (AppLifecycle's).
  bool keepUnsavedWork();

  record::MixdownFlag recordingMix, packageMix;

 private:
  QString tkkk() const;
  QString tmpk() const;
  void progressDisplay(std::initializer_list<int> steps);
  // A take or a mixdown begins: its files are kept at the next clean-up until saved.
  void noteUnsaved();
  void noteBackingStart();
  void checkCaptureFaults();
  // Runs a mixdown into LiveTrack.wav, asking to try again when it cannot be written.
  // `make` builds the mixer afresh for each try and returns it with its sources' free.
  bool mixdownWithRetry(const std::function<HSTREAM()>& make, const std::function<void()>& free,
                        bool& running, const record::MixStep& step);
  bool encodeToMp3(const QString& wav, const QString& mp3, double from, double share);
  // After a take that could not be written whole: what of it is on disk.
  void reportWhatWasKept(bool voiceWritten);

  AppContext& ctx_;
  AppLifecycle& life_;
  record::VoiceCapture capture_;
  std::unique_ptr<record::cLameEncoder> encoder_;
  HENCODE backingEncoder_ = 0;
  double backingStart_ = 0;  // when the first backing frame was heard, once known
  double correctionMs_ = 0;
  bool recording_ = false;
  // A stop in the count-in is noted here and ends it at its next pause.
  bool countingIn_ = false, countInCancelled_ = false;
  bool faultShown_ = false, backingFaultShown_ = false, journalFaultShown_ = false;
  bool backingStarted_ = false, backingCut_ = false;
};

}  // namespace quorvel
