/*
 * Shows a persistent image that is kept at the widget's size. Painting, resizing, clearing and
 * image access all go through syncSize, so each works on an image of the current size.
 */
#include "platform/ui/picture_box.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quorvel::ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  // Qt no longer erases the background, so paintEvent must cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(background_);
}

void PictureBox::setBackgroundColor(const QColor& color) {
  background_ = color;
  clear();
}

void PictureBox::clear() {
  syncSize();
  image_.fill(background_);
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  syncSize();
  QPainter p(this);
  if (dimWhenDisabled_ && !isEnabled()) {
    // The solid background goes first, so the image at 30% blends with it: white on black becomes
    // a dark grey.
    p.fillRect(rect(), background_);
    p.setOpacity(0.3);
  }
  p.drawImage(0, 0, image_);
}

void PictureBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void PictureBox::resizeEvent(QResizeEvent*) {
  syncSize();
}

void PictureBox::syncSize() const {
  // At least 1x1, because a QImage without area is null and cannot be painted on.
  const QSize want = size().expandedTo(QSize(1, 1));
  if (image_.size() == want) return;
  // Keep what is drawn; new area gets the background.
  QImage next(want, QImage::Format_RGB32);
  next.fill(background_);
  QPainter p(&next);
  // Shrinking crops for good: going from 100 to 50 wide and back leaves the right half as
  // background.
  p.drawImage(0, 0, image_);
  p.end();
  image_ = next;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace quorvel::ui
