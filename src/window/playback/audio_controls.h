#pragma once
// The controls that act on a playing audio song: key and tempo sliders with their reset
// labels, the length label corrected for the tempo, the volume slider and the 50 ms
// position poll.
#include <QString>

class QObject;

namespace quorvel {

struct AppContext;

// "m:ss" of whole seconds (185 -> "3:05"); what lblTime shows when a song is prepared.
QString minutesSeconds(long long seconds);
// Rounds to the nearest integer, the even one at exact halves.
long long roundHalfEven(double v);

class AudioControls {
 public:
  explicit AudioControls(AppContext& ctx);

  // Connects the sliders, labels and the poll timer to the handlers below, for as long
  // as `guard` lives.
  void connectSignals(QObject* guard);

  void SldMp3_Change(int index);  // 0 = key, 1 = tempo
  void SldVolume_Change();
  void LblTone_Click();
  void Lbltmp_Click();
  void UpdatePositionLabel();
  void tmrPlaybackPosition_Timer();

  // Key and tempo sliders back to 0 with their labels "0" and "0%" (run by play).
  void resetKeyAndTempo();

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
