/*
 * Builds the fixed-size main window and, when events_ is set, passes it key presses and asks it
 * before closing. Keys are caught by a filter on the whole application, installed last in the
 * constructor and removed in the destructor, so eventFilter has to pick out the widgets of this
 * window itself.
 */
#include "context/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>

#include "platform/ui/theme.h"

namespace quorvel {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Quorvel"));
  setFont(ui::windowFont(8));
  setStyleSheet(ui::windowStyleSheet());

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("centralArea"));
  central->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(central);
  createControls(controls_, this, central, menuBar());

  // Taken after createControls has had the menu bar, so the hint can count its menus and the
  // central area keeps its full height.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  qApp->installEventFilter(this);
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
}

void frmMain::centreOnScreen() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  move(area.left() + area.width() / 2 - frameGeometry().width() / 2,
       area.top() + area.height() / 2 - frameGeometry().height() / 2);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && events_ && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Qt offers an unaccepted key to each parent in turn; those steps are the same press.
      const bool propagated = event == lastKey_ && key->timestamp() == lastKeyStamp_ &&
                              key->key() == lastKeyCode_ && lastReceiver_ &&
                              lastReceiver_->parentWidget() == w;
      lastKey_ = event;
      lastKeyStamp_ = key->timestamp();
      lastKeyCode_ = key->key();
      // Updated for skipped steps too: from a button to its panel to the window, each receiver is
      // compared with the one just before it, so the press is forwarded once.
      lastReceiver_ = w;
      if (!propagated) events_->keyDown(key->key(), key->modifiers());
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (events_ && !events_->mayClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace quorvel
