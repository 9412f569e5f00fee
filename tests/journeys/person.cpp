/*
 * Drives a window with simulated mouse and key events and checks that its controls can be reached.
 * Mouse positions are worked out in the coordinates of the top-level widget and sent to its native
 * window, while keys go to the window that has the focus. Steps meant for a drag or a modal dialog
 * run from timers, because the call that starts either may not return until it is over. Waiting is
 * built on one event-pumping helper, so timers and repaints go on meanwhile. The two checks at the
 * end list controls hidden at their centre and controls that Tab misses.
 */
#include "person.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <set>

#include "window_fixture.h"

namespace quorvel::testing {

// The widget is borrowed, not owned, so it has to outlive this object.
Person::Person(QWidget* topLevel) : top_(topLevel) {}

QWindow* Person::window() const {
  return top_->windowHandle();
}

// mapTo needs top_ to be an ancestor of the widget, so a control in a separate dialog needs a
// Person of its own.
QPoint Person::centreOf(const QWidget* w) const {
  return w->mapTo(top_, w->rect().center());
}

void Person::clickAt(QPoint pos) {
  QWindow* w = window();
  QTest::mouseMove(w, pos);
  QTest::mousePress(w, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(w, Qt::LeftButton, {}, pos, 20);
}

void Person::rightClickAt(QPoint pos) {
  QWindow* w = window();
  QTest::mouseMove(w, pos);
  QTest::mousePress(w, Qt::RightButton, {}, pos);
  QTest::mouseRelease(w, Qt::RightButton, {}, pos, 20);
}

void Person::click(const QWidget* target) {
  clickAt(centreOf(target));
}

void Person::dragSlider(const QSlider* s, int value) {
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = s->orientation();
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = s->sliderPosition();
  opt.sliderValue = s->value();
  // A horizontal slider counts backwards if exactly one of inverted appearance and right-to-left
  // layout holds. A vertical one has its minimum at the bottom, so it counts backwards from the
  // top unless inverted.
  opt.upsideDown = s->orientation() == Qt::Horizontal
                       ? s->invertedAppearance() != (opt.direction == Qt::RightToLeft)
                       : !s->invertedAppearance();
  const QRect handle =
      s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
  const QRect groove =
      s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s);
  const bool horizontal = s->orientation() == Qt::Horizontal;
  // The handle's own length is taken off, leaving the distance it can travel. With a range of 0 to
  // 100 and a span of 200, value 90 gives offset 180, or 20 when upside down.
  const int span = horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
  const int offset =
      QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), value, span, opt.upsideDown);
  const QPoint from = s->mapTo(top_, handle.center());
  const QPoint toLocal =
      horizontal ? QPoint(groove.x() + offset + handle.width() / 2, handle.center().y())
                 : QPoint(handle.center().x(), groove.y() + offset + handle.height() / 2);
  const QPoint to = s->mapTo(top_, toLocal);
  QWindow* w = window();
  QTest::mouseMove(w, from);
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  // The eighth move lands exactly on the target, so the release that follows happens without a
  // jump.
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(w, from + (to - from) * i / 8, 10);
  QTest::mouseRelease(w, Qt::LeftButton, {}, to, 20);
}

void Person::drag(QPoint from, QPoint to) {
  QWindow* w = window();
  QTest::mouseMove(w, from);
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  constexpr int kSteps = 12;
  auto done = std::make_shared<bool>(false);
  // Each step a timer of its own: the move that starts the drag runs the drag's loop
  // until the release, and a timer does not fire again inside its own call.
  std::function<void(int)> step = [w, from, to, done, &step](int i) {
    // Steps 1 to 12 move the mouse and step 13 lets go, about 240 ms after the first move.
    if (i > kSteps) {
      QTest::mouseRelease(w, Qt::LeftButton, {}, to, 20);
      *done = true;
      return;
    }
    // The next step is set first: this move may not return before the drag ends.
    QTimer::singleShot(20, [&step, i] { step(i + 1); });
    QTest::mouseMove(w, from + (to - from) * i / kSteps);
  };
  // Started from the event loop, so that the wait below is already running when the first move
  // comes.
  QTimer::singleShot(0, [&step] { step(1); });
  waitFor([done] { return *done; }, 10000);
  // The drag's loop has ended with the release; what it dropped is handled.
  wait(50);
}

void Person::type(const QString& text) {
  QWindow* w = QGuiApplication::focusWindow();
  if (!w) w = window();
  for (const QChar ch : text) {
    const char c = ch.toLatin1();
    // Characters outside Latin-1, such as the euro sign, convert to 0 and are left out of what is
    // typed.
    if (c == 0) continue;
    QTest::keyClick(w, c, {}, 5);
  }
}

void Person::pressKey(int key, Qt::KeyboardModifiers modifiers) {
  QWindow* w = QGuiApplication::focusWindow();
  if (!w) w = window();
  QTest::keyClick(w, Qt::Key(key), modifiers);
}

void Person::whenDialogOpens(std::function<void(QWidget*)> step, int ms) {
  whenModalOpens([](QWidget*) { return true; }, std::move(step), ms, nullptr);
}

// Returns at once and polls every 20 ms, so it must be called before the click that opens the
// dialog; the timer keeps firing inside the dialog's own loop.
void Person::whenModalOpens(std::function<bool(QWidget*)> which, std::function<void(QWidget*)> step,
                            int ms, const char* expected) {
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, which, step, ms, expected] {
    QWidget* d = QApplication::activeModalWidget();
    const bool ready =
        d && which(d) && d->isVisible() && d->windowHandle() && d->windowHandle()->isExposed();
    // A window that is ready is taken even if the time has just run out.
    if (!ready && clock->elapsed() < ms) return;
    // Stopped before the step runs, since the step may process events and would otherwise be
    // started again by the next tick. The timer is deleted later because this is its own callback.
    poll->stop();
    poll->deleteLater();
    delete clock;
    if (!ready) {
      if (expected) ADD_FAILURE() << "no " << expected << " came";
      return;
    }
    d->activateWindow();
    QApplication::setActiveWindow(d);
    // The outcome is not checked: after two seconds the step runs even without the focus.
    waitFor([d] { return QGuiApplication::focusWindow() == d->windowHandle(); }, 2000);
    step(d);
  });
  poll->start(20);
}

bool Person::waitFor(const std::function<bool()>& done, int ms) {
  return WindowFixture::runEventsUntil(done, ms);
}

void Person::wait(int ms) {
  waitFor([] { return false; }, ms);
}

QString Person::screenshot(const QString& name) {
  const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/journeys");
  QDir().mkpath(dir);
  const QString file = dir + u'/' + name + QStringLiteral(".png");
  // Lets pending repaints happen before the screen is grabbed.
  QCoreApplication::processEvents();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) screen->grabWindow(0).save(file, "PNG");
  return file;
}

namespace {

bool isControl(const QWidget* w) {
  const QString n = w->objectName();
  return !n.isEmpty() && !n.startsWith(QLatin1String("qt_")) && n != QLatin1String("panel") &&
         n != QLatin1String("offscreen") && n != QLatin1String("central");
}

bool shownAndOn(const QWidget* w, const QWidget* top) {
  return w->isVisibleTo(top) && w->isVisible() && w->isEnabled();
}

}  // namespace

QStringList coveredControls(QWidget* top) {
  QStringList covered;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    // The controls of the window itself; a dialog it owns is a window of its own.
    if (w->window() != top) continue;
    if (!isControl(w) || !shownAndOn(w, top) || w->rect().isEmpty()) continue;
    const QPoint centre = w->mapTo(top, w->rect().center());
    // Another window of the program over the control hides it as much as a sibling does.
    const QPoint onScreen = top->mapToGlobal(centre);
    QWidget* over = nullptr;
    // If several windows lie over the point, the last one found is reported.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window != top && window->isVisible() && !window->isMinimized() &&
          window->windowType() != Qt::ToolTip && window->frameGeometry().contains(onScreen))
        over = window;
    if (over) {
      covered << QStringLiteral("%1 (under the window %2)")
                     .arg(w->objectName(),
                          over->objectName().isEmpty() ? over->windowTitle() : over->objectName());
      continue;
    }
    QWidget* hit = top->childAt(centre);
    // A hit on a child, such as the viewport inside a list, counts as the control itself.
    if (hit == w || (hit && w->isAncestorOf(hit))) continue;
    QString other = QStringLiteral("nothing");
    if (hit)
      other = hit->objectName().isEmpty() ? QString::fromLatin1(hit->metaObject()->className())
                                          : hit->objectName();
    covered << QStringLiteral("%1 (under %2)").arg(w->objectName(), other);
  }
  return covered;
}

QStringList unreachableByTab(QWidget* top, Person& person) {
  std::set<const QWidget*> wanted;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->window() == top && isControl(w) && shownAndOn(w, top) &&
        (w->focusPolicy() & Qt::TabFocus))
      wanted.insert(w);
  std::set<const QWidget*> reached;
  // Twice round plus four presses leaves room for Tab stops that are not in the wanted set: 5
  // controls get 14 presses. The window must have the focus first, as the keys go wherever it is.
  for (size_t i = 0; i < wanted.size() * 2 + 4; ++i) {
    person.pressKey(Qt::Key_Tab);
    if (const QWidget* f = QApplication::focusWidget()) reached.insert(f);
  }
  QStringList missing;
  for (const QWidget* w : wanted)
    if (!reached.count(w)) missing << w->objectName();
  // The set is ordered by address, so sorting by name keeps the result the same from run to run.
  missing.sort();
  return missing;
}

}  // namespace quorvel::testing
