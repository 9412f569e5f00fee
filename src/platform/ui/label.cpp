/*
 * Adds click signals to a text label by handling mouse events after the base class has done so.
 */
#include "platform/ui/label.h"

#include <QMouseEvent>

namespace quorvel::ui {

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Releasing outside the label cancels the click. A double click emits clicked() on both
  // releases, with doubleClicked() between them.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      isEnabled()) {
    emit clicked();
  }
}

void Label::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && isEnabled()) emit doubleClicked();
}

}  // namespace quorvel::ui
