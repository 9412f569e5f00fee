/*
 * Builds the Playlist window once, in its constructor: first the widgets, then the rows, then a
 * vertical splitter that holds the results above the queue. The widgets are public members, and
 * nothing here connects their signals or fills them, so their behaviour comes from whoever holds
 * the window. Object names matter because the style sheet selects some widgets by them. A close is
 * turned into a signal rather than carried out.
 */
#include "window/playlist/playlist_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "platform/ui/theme.h"
#include "window/playlist/playlist_lists.h"

namespace quorvel::playlist {

namespace {

// The name becomes the object name, by which a style sheet or findChild can reach the button. The
// parent owns the button, so callers never delete it.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// The main window's dark look, and what its own buttons and lists draw for themselves.
const char* const kLook = R"(
#frmPlaylist { background: #26282e; }
QPushButton { background: #3a3d45; color: #e6e6e6; border: 1px solid #1a1b1f; border-radius: 4px;
              padding: 3px 8px; }
QPushButton:hover { background: #454954; }
QPushButton:pressed { background: #ff9f1e; color: #111; }
QPushButton:disabled { color: #6a6d74; background: #2d2f34; }
QTreeWidget, QListWidget { background: #1b1d21; color: #e6e6e6; border: 1px solid #44474f;
                           alternate-background-color: #22252a;
                           selection-background-color: #ff9f1e; selection-color: #111; }
QHeaderView::section { background: #30333a; color: #a9adb6; border: none;
                       border-right: 1px solid #1a1b1f; padding: 3px 6px; }
QLabel#lblQueueTitle { color: #ffa01e; font-weight: bold; }
QLabel#lblStatus { color: #ffd27a; }
QSplitter::handle { background: #26282e; }
)";

}  // namespace

// Qt::Window gives it a frame of its own although it has a parent; the parent still deletes it
// along with its other children.
PlaylistWindow::PlaylistWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName(QStringLiteral("frmPlaylist"));
  setWindowTitle(QStringLiteral("Playlist"));
  // A plain QWidget subclass does not paint a style sheet background by itself; without this
  // attribute the #frmPlaylist colour would not show.
  setAttribute(Qt::WA_StyledBackground, true);
  // kLook comes last, so where both sheets have a rule of equal weight for a widget, the one in
  // kLook wins.
  setStyleSheet(ui::windowStyleSheet() + QLatin1String(kLook));
  setMinimumSize(leastSize());
  resize(wantedSize());

  addFolder = button(this, "cmdAddFolder", QStringLiteral("Add folder…"));
  scanProgress = new QProgressBar(this);
  scanProgress->setObjectName(QStringLiteral("prgScan"));
  scanProgress->setVisible(false);
  cancelScan = button(this, "cmdCancelScan", QStringLiteral("Cancel"));
  cancelScan->setVisible(false);
  folders = new QLabel(this);
  folders->setObjectName(QStringLiteral("lblFolders"));

  search = new QLineEdit(this);
  search->setObjectName(QStringLiteral("txtSearch"));
  search->setPlaceholderText(QStringLiteral("Search title, artist, file name or lyrics"));
  search->setClearButtonEnabled(true);

  results = new ResultsTree(this);
  results->setObjectName(QStringLiteral("lstResults"));
  // The order numbers the columns: Kind is 0, Title 1 and Lyrics 5. The header's last section
  // stretches, so Lyrics takes the width the others leave.
  results->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Title"),
                            QStringLiteral("Artist"), QStringLiteral("Length"),
                            QStringLiteral("Key"), QStringLiteral("Lyrics")});
  results->header()->setStretchLastSection(true);
  results->setAlternatingRowColors(true);
  addToQueue = button(this, "cmdAddToQueue", QStringLiteral("Add to queue"));

  queue = new QueueList(this);
  queue->setObjectName(QStringLiteral("lstQueue"));
  next = button(this, "cmdNext", QStringLiteral("Next"));
  remove = button(this, "cmdRemove", QStringLiteral("Remove"));
  clearQueue = button(this, "cmdClearQueue", QStringLiteral("Clear queue"));
  playQueue = new QCheckBox(QStringLiteral("Play the queue"), this);
  playQueue->setObjectName(QStringLiteral("chkPlayQueue"));
  status = new QLabel(this);
  status->setObjectName(QStringLiteral("lblStatus"));
  // One line without wrapping keeps the bottom row's height steady whatever the message.
  status->setWordWrap(false);
  status->setMinimumWidth(1);  // a long message is cut, not the window widened
  stopQueue = button(this, "cmdStopQueue", QStringLiteral("Stop the queue"));
  stopQueue->setVisible(false);

  // Compact: beside the main window it has room, over the song's facts it has little.
  auto* top = new QHBoxLayout;
  top->addWidget(addFolder);
  top->addWidget(search, 1);
  top->addWidget(addToQueue);
  auto* scan = new QHBoxLayout;
  scan->addWidget(scanProgress, 1);
  scan->addWidget(cancelScan);

  auto* queueButtons = new QHBoxLayout;
  queueButtons->addWidget(next);
  queueButtons->addWidget(remove);
  queueButtons->addWidget(clearQueue);
  queueButtons->addStretch(1);
  queueButtons->addWidget(playQueue);

  auto* queueBox = new QWidget(this);
  auto* queueLayout = new QVBoxLayout(queueBox);
  queueLayout->setContentsMargins(0, 0, 0, 0);
  queueLayout->setSpacing(2);
  auto* queueTitle = new QLabel(QStringLiteral("Queue"), queueBox);
  queueTitle->setObjectName(QStringLiteral("lblQueueTitle"));
  auto* queueHead = new QHBoxLayout;
  queueHead->addWidget(queueTitle);
  queueHead->addStretch(1);
  queueHead->addWidget(folders);
  // folders and the queue's buttons were created as children of the window; joining a layout
  // installed on queueBox makes them children of queueBox, so they move with it in the splitter.
  queueLayout->addLayout(queueHead);
  queueLayout->addWidget(queue, 1);
  queueLayout->addLayout(queueButtons);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(results);
  split->addWidget(queueBox);
  // Spare height is shared about 3 to 2 when the window grows: of 100 extra pixels, the results
  // get some 60 and the queue 40.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // Dragging the handle stops at a pane's minimum height instead of folding it away, so the low
  // minimums set next are what the user can shrink the lists to.
  split->setChildrenCollapsible(false);
  results->setMinimumHeight(40);
  queue->setMinimumHeight(36);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status, 1);
  bottom->addWidget(stopQueue);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(6, 6, 6, 6);
  all->setSpacing(4);
  all->addLayout(top);
  // While the progress bar and Cancel are both hidden this row takes no height, and the splitter
  // moves up into it.
  all->addLayout(scan);
  all->addWidget(split, 1);
  all->addLayout(bottom);
}

// Ignoring the event keeps the window open, also when code calls close(). Hiding it is left to the
// receiver of closeAsked.
void PlaylistWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit closeAsked();
}

}  // namespace quorvel::playlist
