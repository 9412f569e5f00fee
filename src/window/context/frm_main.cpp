/*
 * Builds the fixed-size main window and routes its input. An event filter on the whole
 * application, installed at the end of the constructor and removed in the destructor, sees events
 * before their receivers do. Drags with local files go through takeDrag to the drops hook; key
 * presses go to the events hook and then on to the control. Closing asks the events hook first.
 * Both hooks are plain pointers that may be null, so they are checked at each use.
 */
#include "window/context/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "common/input_file.h"
#include "platform/ui/theme.h"

namespace quorvel {

namespace {

// The local files a drag carries. The names keep their bytes: a file manager
// percent-encodes a name that is not UTF-8, and decoding it as text would lose it.
QStringList localFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
    // The path stays encoded up to this point, so an escape such as %E9 becomes the single byte
    // 0xE9.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.isEmpty()) files << fileNameFromLocal(bytes);
  }
  return files;
}

}  // namespace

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

  // The menu bar's height is asked for after createControls has received the bar, and is added so
  // that the central area keeps its full height.
  setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  setAcceptDrops(true);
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
  const QEvent::Type type = event->type();
  // The cast holds for all three types, because Qt derives its drag-enter and drag-move events
  // from QDropEvent.
  if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
      takeDrag(static_cast<QDropEvent*>(event)))
    return true;
  if (event->type() == QEvent::KeyPress && events_ && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Qt offers an unaccepted key to each parent in turn; those steps are the same press.
      const bool propagated = event == lastKey_ && key->timestamp() == lastKeyStamp_ &&
                              key->key() == lastKeyCode_ && lastReceiver_ &&
                              lastReceiver_->parentWidget() == w;
      // Noted for propagated steps too, so a press that climbs from control to parent to
      // grandparent is recognised at each step. lastKey_ serves for comparing addresses and is not
      // dereferenced.
      lastKey_ = event;
      lastKeyStamp_ = key->timestamp();
      lastKeyCode_ = key->key();
      lastReceiver_ = w;
      if (!propagated) events_->keyDown(key->key(), key->modifiers());
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool frmMain::takeDrag(QDropEvent* event) {
  const QStringList files = localFiles(event->mimeData());
  // Text dragged onto a text box is the box's; files never are, wherever they are let go.
  if (files.isEmpty()) return false;
  // Refused files still count as handled, which keeps the control under the pointer from inserting
  // their names as text.
  if (!drops_ || !drops_->takesDrops()) {
    event->ignore();
    return true;
  }
  if (event->possibleActions() & Qt::CopyAction) event->setDropAction(Qt::CopyAction);
  event->accept();
  // Queued, so the drag source gets its answer before the files are worked on. By then the hook
  // may have been cleared, hence the second check of drops_.
  if (event->type() == QEvent::Drop)
    QMetaObject::invokeMethod(
        this,
        [this, files] {
          if (drops_) drops_->filesDropped(files);
        },
        Qt::QueuedConnection);
  return true;
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (events_ && !events_->mayClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace quorvel
