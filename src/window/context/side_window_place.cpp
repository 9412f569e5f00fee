/*
 * Measures the room around and inside a visible main window, in global coordinates, and returns
 * false with the result untouched when the window, its screen or CmdCarica is not available.
 */
#include "window/context/side_window_place.h"

#include <QScreen>
#include <QWidget>

#include "platform/ui/button.h"
#include "window/context/controls.h"

namespace quorvel {

bool mainWindowRoom(const QWidget* main, const Controls* c, MainWindowRoom& room) {
  if (!main || !main->isVisible() || !main->screen() || !c || !c->CmdCarica) return false;
  room.frame = main->frameGeometry();
  room.screen = main->screen()->availableGeometry();
  // Before its first showing a window has no frame yet: the main window's tells its size.
  const QRect inner = main->geometry();
  // Each margin is frame edge to inner edge: a frame starting at 100 with its inside at 108 gives
  // 8.
  room.decoration =
      QMargins(inner.left() - room.frame.left(), inner.top() - room.frame.top(),
               room.frame.right() - inner.right(), room.frame.bottom() - inner.bottom());
  const QWidget* songPanel = c->CmdCarica->parentWidget();
  const QRect panel(songPanel->mapToGlobal(QPoint(0, 0)), songPanel->size());
  // The button's height as y is the first row below it, so the spare area does not overlap the
  // button.
  const int belowButtons = c->CmdCarica->mapToGlobal(QPoint(0, c->CmdCarica->height())).y();
  room.spare = QRect(QPoint(panel.left(), belowButtons), panel.bottomRight())
                   .marginsRemoved(QMargins(4, 4, 4, 4));
  return true;
}

}  // namespace quorvel
