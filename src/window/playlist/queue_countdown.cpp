/*
 * Counts whole seconds with a repeating timer and draws the count on a label centred over a pane.
 * start() sets the count, and the timer then lowers it until it either ends in finished() or is
 * cut short by stop() or a click. Without a pane the count and its signals work the same, with
 * nothing drawn.
 */
#include "window/playlist/queue_countdown.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

namespace quorvel::playlist {

QueueCountdown::QueueCountdown(QWidget* pane) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    --remaining_;
    if (remaining_ > 0) {
      show();
      emit ticked(remaining_);
      return;
    }
    // Stopped before the signal, so a slot may call start() again without it being undone here.
    // With 5 seconds, ticked gives 5 at once, then 4, 3, 2, 1, and the fifth timeout gives
    // finished.
    stop();
    emit finished();
  });
  if (!pane) return;
  overlay_ = new QLabel(pane);
  overlay_->setObjectName(QStringLiteral("lblQueueCountdown"));
  overlay_->setAlignment(Qt::AlignCenter);
  overlay_->setWordWrap(true);
  overlay_->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(20, 20, 28, 225); color: #f5c76b; border: 2px solid #f5c76b;"
      " border-radius: 8px; font-size: 20px; font-weight: bold; padding: 12px; }"));
  overlay_->setCursor(Qt::PointingHandCursor);
  overlay_->hide();
  overlay_->installEventFilter(this);
}

QueueCountdown::~QueueCountdown() {
  // The pane owns the label and may have deleted it already; the QPointer is then null.
  if (overlay_) {
    overlay_->removeEventFilter(this);
    delete overlay_.data();
  }
}

void QueueCountdown::start(const QString& title, int seconds) {
  title_ = title;
  remaining_ = seconds;
  timer_.start();
  show();
  emit ticked(remaining_);
}

void QueueCountdown::stop() {
  timer_.stop();
  if (overlay_) overlay_->hide();
}

void QueueCountdown::show() {
  if (!overlay_) return;
  overlay_->setText(
      QStringLiteral("Next song: %1\nstarts in %2 s\n(click to wait)").arg(title_).arg(remaining_));
  QWidget* pane = overlay_->parentWidget();
  // The box follows the pane's width up to 520: a pane of 1000 by 600 gets 520 by 130 at (240,
  // 235), one 400 wide gets 360 at x = 20. It is worked out again at each tick, so a resized pane
  // is followed within a second.
  const QSize size(std::min(pane->width() - 40, 520), 130);
  overlay_->setGeometry(QRect(
      QPoint((pane->width() - size.width()) / 2, (pane->height() - size.height()) / 2), size));
  overlay_->raise();
  overlay_->show();
}

bool QueueCountdown::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the label's own last events come while it is no label any more.
  if (event->type() == QEvent::MouseButtonPress && watched == overlay_.data()) {
    // Stopped first, so running() is already false for the slots of clicked(). Returning true
    // keeps the press from the label.
    stop();
    emit clicked();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel::playlist
