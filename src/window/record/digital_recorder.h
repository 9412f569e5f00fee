#pragma once
// The digital recorder: the recording input alone, with a minutes:seconds clock, saved as
// a WAV file under a name the user chooses (mnew, Start_Dig, TmrDigit, Stop_dig, Save_Digit).
#include <QObject>
#include <QString>

namespace quorvel {

struct AppContext;
class VoiceRecording;

// The clock's two labels after `seconds`: minutes and seconds, two digits at least.
struct DigitalClock {
  QString minutes, seconds;
};
DigitalClock digitalClock(int seconds);

class DigitalRecorder final : public QObject {
 public:
  DigitalRecorder(AppContext& ctx, VoiceRecording& recording);
  void connectSignals();

  void mnew_Click();
  void Start_Dig_Click();
  void TmrDigit_Timer();
  void Stop_dig_Click();
  void Save_Digit_Click();
  void savemicro();

 private:
  AppContext& ctx_;
  VoiceRecording& rec_;
};

}  // namespace quorvel
