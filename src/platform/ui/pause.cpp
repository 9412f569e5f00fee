#include "platform/ui/pause.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "platform/ui/translation.h"

namespace quorvel::ui {

// The modal progress of a busy span: being application modal, it is what makes Qt refuse
// input to every other window; it cannot be closed by the user.
class BusyWindow final : public QDialog {
 public:
  BusyWindow() {
    setObjectName(QStringLiteral("busyProgress"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(this);
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setMinimumWidth(320);
    layout->addWidget(label);
    layout->addWidget(bar);
  }
  void reject() override {}
  QLabel* label;
  QProgressBar* bar;

 protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

QtPause::QtPause() = default;
QtPause::~QtPause() = default;

void QtPause::beginBusy(const QString& what) {
  if (depth_++ > 0) {
    if (busy_) busy_->label->setText(translated(what));
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QWidget* over = QApplication::activeWindow();
  busy_ = std::make_unique<BusyWindow>();
  busy_->label->setText(translated(what));
  busy_->bar->setValue(0);
  busy_->adjustSize();
  if (over) busy_->move(over->geometry().center() - busy_->rect().center());
  busy_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPause::busyProgress(int percent) {
  if (busy_) busy_->bar->setValue(std::clamp(percent, 0, 100));
}

void QtPause::endBusy() {
  if (depth_ == 0 || --depth_ > 0) return;
  busy_.reset();
  QGuiApplication::restoreOverrideCursor();
}

void QtPause::wait(int ms) {
  if (ms <= 0) {
    doEvents();
    return;
  }
  QDeadlineTimer deadline(ms, Qt::PreciseTimer);
  while (!deadline.hasExpired()) {
    // Event handling gets at most 10 ms per pass, or whatever is left if less.
    QCoreApplication::processEvents(
        QEventLoop::AllEvents, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 10)));
    // processEvents returns at once when nothing is pending; do not spin.
    const qint64 left = deadline.remainingTime();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 2)));
  }
}

void QtPause::doEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ImmediatePause::wait(int ms) {
  waits_.push_back(ms);
  // Recorded first, so the callback already finds this wait in waits().
  if (onWait) onWait(ms);
}

void ImmediatePause::doEvents() {
  ++doEventsCalls_;
  if (runEvents) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void ImmediatePause::beginBusy(const QString& what) {
  if (depth_++ == 0) spans_.push_back({what, {}, false});
}

void ImmediatePause::busyProgress(int percent) {
  if (depth_ > 0) spans_.back().progress.push_back(percent);
}

void ImmediatePause::endBusy() {
  if (depth_ > 0 && --depth_ == 0) spans_.back().ended = true;
}

long long ImmediatePause::totalWaitMs() const {
  // The 0LL start makes the sum run in long long rather than int.
  return std::accumulate(waits_.begin(), waits_.end(), 0LL);
}

}  // namespace quorvel::ui
