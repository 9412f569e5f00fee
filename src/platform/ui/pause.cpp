/*
 * Provides a real wait that keeps the event loop running, and a recording one that returns without
 * sleeping. Handlers may run inside either kind of call, so callers must expect state to change
 * meanwhile.
 */
#include "platform/ui/pause.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <numeric>

namespace quorvel::ui {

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

long long ImmediatePause::totalWaitMs() const {
  // The 0LL start makes the sum run in long long rather than int.
  return std::accumulate(waits_.begin(), waits_.end(), 0LL);
}

}  // namespace quorvel::ui
