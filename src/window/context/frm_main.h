#pragma once
// The main window: fixed size, builds every control, timer and menu (Controls) and hands the
// window's keys, its closing and the files dropped on it to the program on top of it.
#include <QMainWindow>
#include <QPointer>

#include "window/context/controls.h"
#include "window/context/player_state.h"
#include "window/context/window_drops.h"

class QDropEvent;

namespace quorvel {

// What the program does with the window's keys and its closing.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Every key pressed while the window or one of its controls has the focus, before the
  // control sees it (the control still gets it afterwards).
  virtual void keyDown(int key, Qt::KeyboardModifiers modifiers) = 0;
  // Asked when the window is about to close; false keeps it open.
  virtual bool mayClose() = 0;
};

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

  // Null: keys go to the controls alone and the window closes when asked.
  void setEvents(WindowEvents* events) { events_ = events; }
  // Null: the window takes no files dropped on it.
  void setDrops(WindowDrops* drops) { drops_ = drops; }

  // Centres the window on its screen.
  void centreOnScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A drag that carries local files, over any control of the window; false for other drags.
  bool takeDrag(QDropEvent* event);

  Controls controls_;
  PlayerState state_;
  WindowEvents* events_ = nullptr;
  WindowDrops* drops_ = nullptr;
  // The key event last forwarded, so one press that propagates from a control to its
  // parents reaches the hook once.
  const QEvent* lastKey_ = nullptr;
  quint64 lastKeyStamp_ = 0;
  int lastKeyCode_ = 0;
  QPointer<QWidget> lastReceiver_;
};

}  // namespace quorvel
