#pragma once
// A person at the window: every click, drag and key goes to the top-level window at a
// position, so the window system's hit testing decides which widget gets it. A control
// covered by another never sees the input, as for someone with a mouse.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QSlider;
class QWidget;
class QWindow;

namespace quorvel::testing {

class Person {
 public:
  explicit Person(QWidget* topLevel);

  // Left click at the centre of where `target` is on the window (whatever lies on top).
  void click(const QWidget* target);
  void clickAt(QPoint windowPos);
  // Right click there (a context menu opens on the press).
  void rightClickAt(QPoint windowPos);
  // Presses on the slider's thumb and drags it to the place of `value`, then lets go.
  void dragSlider(const QSlider* slider, int value);
  // Presses at `from`, moves there to `to` in steps and lets go: a drag and drop, whose
  // own event loop the later steps run in.
  void drag(QPoint from, QPoint to);
  // Keys to whatever window has the focus now (a dialog if one is open).
  void type(const QString& text);
  void pressKey(int key, Qt::KeyboardModifiers modifiers = {});

  // Runs `step` as soon as a modal dialog is open (for the dialogs a click opens and runs in
  // its own event loop); gives up after `ms`.
  static void whenDialogOpens(std::function<void(QWidget* dialog)> step, int ms = 10000);
  // The same for the modal window `which` picks, once it is shown and has the keyboard. When
  // none came within `ms` and `expected` names one, the test fails saying so.
  static void whenModalOpens(std::function<bool(QWidget*)> which,
                             std::function<void(QWidget* dialog)> step, int ms,
                             const char* expected);

  // Runs window events until `done` holds; false on timeout.
  static bool waitFor(const std::function<bool()>& done, int ms);
  static void wait(int ms);

  // A picture of the whole screen, dialogs included, into build/artifacts/journeys/NAME.png.
  static QString screenshot(const QString& name);

  QPoint centreOf(const QWidget* w) const;
  QWindow* window() const;

 private:
  QWidget* top_;
};

// Runs `step` once a modal window of kind T for which `which` holds is up and has the
// keyboard. The windows a click opens run their own event loops, so the step is armed first.
template <class T>
void whenOpen(std::function<bool(T*)> which, std::function<void(T*)> step, int ms = 30000) {
  Person::whenModalOpens(
      [which](QWidget* w) {
        T* d = qobject_cast<T*>(w);
        return d && which(d);
      },
      [step](QWidget* w) { step(static_cast<T*>(w)); }, ms, T::staticMetaObject.className());
}
template <class T>
void whenOpen(std::function<void(T*)> step, int ms = 30000) {
  whenOpen<T>([](T*) { return true; }, std::move(step), ms);
}

// Every visible, enabled control (a named widget) of `topLevel` that another widget hides
// at its centre, as "name (under other)".
QStringList coveredControls(QWidget* topLevel);
// Visible, enabled controls that take the focus by Tab but that Tab, pressed round the
// window, never reaches.
QStringList unreachableByTab(QWidget* topLevel, Person& person);

}  // namespace quorvel::testing
