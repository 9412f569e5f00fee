#pragma once
// The transport controls every song kind shares: the pause button, the position slider's
// press and release (seeking), and the elapsed-time clock TimTps.
#include <QObject>

namespace quorvel {

struct AppContext;

class TransportCommon : public QObject {
 public:
  explicit TransportCommon(AppContext& ctx);

  // Connects CmdPause, TimTps and the mouse of Sldposition.
  void connectSignals();

  void CmdPause_Click();
  void Sldposition_MouseDown();
  void Sldposition_MouseUp();
  void TimTps_Timer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
