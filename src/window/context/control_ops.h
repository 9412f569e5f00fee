#pragma once
// Null-safe steps on controls: a control the window does not have (an array element it
// lacks, a control of a later issue) is skipped, as the handlers skip failing steps.
#include <QAction>
#include <QTimer>
#include <QWidget>

namespace quorvel {

inline void setOn(QWidget* w, bool on) {
  if (w) w->setEnabled(on);
}
inline void setOn(QAction* a, bool on) {
  if (a) a->setEnabled(on);
}
inline void setShown(QWidget* w, bool shown) {
  if (w) w->setVisible(shown);
}
// Two controls that share a place: the one in use is shown and on top, the other hidden.
// Each keeps its own enabled state, so its handlers find it as they left it.
inline void putInFront(QWidget* front, QWidget* behind) {
  setShown(behind, false);
  if (!front) return;
  front->setVisible(true);
  front->raise();
}
inline void start(QTimer* t) {
  if (t) t->start();
}
inline void stop(QTimer* t) {
  if (t) t->stop();
}

}  // namespace quorvel
