#pragma once
// The main window: fixed size, builds every control, timer and menu (Controls) and hands the
// window's keys and its closing to hooks that the application logic sets.
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "context/controls.h"
#include "context/player_state.h"

namespace quorvel {

class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 1064;
  static constexpr int kClientHeight = 713;

  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  Controls& controls() { return controls_; }
  const Controls& controls() const { return controls_; }
  PlayerState& state() { return state_; }

  // Every key pressed while the window or one of its controls has the focus, before the
  // control sees it (the control still gets it afterwards).
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> keyDownHook;
  // Asked when the window is about to close; false keeps it open. Without a hook it closes.
  std::function<bool()> closeHook;

  // Centres the window on its screen.
  void centreOnScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Controls controls_;
  PlayerState state_;
  // The key event last forwarded, so one press that propagates from a control to its
  // parents reaches the hook once.
  const QEvent* lastKey_ = nullptr;
  quint64 lastKeyStamp_ = 0;
  int lastKeyCode_ = 0;
  QPointer<QWidget> lastReceiver_;
};

}  // namespace quorvel
