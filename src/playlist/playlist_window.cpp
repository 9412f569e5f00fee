/*
 * Builds the playlist window: a scan row on top, the song search and the queue in a splitter, and
 * a status row below. The constructor creates, names and lays out the controls but connects no
 * signals, so what a button does is not decided here. Every control has a Qt parent and is
 * destroyed with the window. Closing is passed on as a signal instead of being carried out.
 */
#include "playlist/playlist_window.h"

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

#include "playlist/playlist_lists.h"

namespace quorvel::playlist {

namespace {

// The name becomes the Qt object name, by which findChild or a style sheet can reach the button;
// the parent owns the result.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// Qt::Window makes this a top-level window of its own although it has a parent; the parent still
// destroys it.
PlaylistWindow::PlaylistWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName(QStringLiteral("frmPlaylist"));
  setWindowTitle(QStringLiteral("Playlist"));
  setMinimumSize(leastSize());
  resize(wantedSize());

  addFolder = button(this, "cmdAddFolder", QStringLiteral("Add folder…"));
  scanProgress = new QProgressBar(this);
  scanProgress->setObjectName(QStringLiteral("prgScan"));
  // A hidden widget takes no room in its layout, so until a scan shows the bar and its Cancel
  // button the folder label has the rest of the row.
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
  results->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Title"),
                            QStringLiteral("Artist"), QStringLiteral("Length"),
                            QStringLiteral("Key"), QStringLiteral("Lyrics")});
  results->header()->setStretchLastSection(true);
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
  status->setWordWrap(true);
  stopQueue = button(this, "cmdStopQueue", QStringLiteral("Stop the queue"));
  stopQueue->setVisible(false);

  auto* top = new QHBoxLayout;
  top->addWidget(addFolder);
  top->addWidget(scanProgress, 1);
  top->addWidget(cancelScan);
  top->addWidget(folders, 1);

  // The search controls were created as children of the window; adding them to a layout installed
  // on this box makes them children of the box.
  auto* songsBox = new QWidget(this);
  auto* songsLayout = new QVBoxLayout(songsBox);
  songsLayout->setContentsMargins(0, 0, 0, 0);
  songsLayout->addWidget(search);
  songsLayout->addWidget(results, 1);
  auto* resultButtons = new QHBoxLayout;
  resultButtons->addWidget(addToQueue);
  resultButtons->addStretch(1);
  songsLayout->addLayout(resultButtons);

  auto* queueBox = new QWidget(this);
  auto* queueLayout = new QVBoxLayout(queueBox);
  queueLayout->setContentsMargins(0, 0, 0, 0);
  auto* queueTitle = new QLabel(QStringLiteral("Queue"), queueBox);
  queueLayout->addWidget(queueTitle);
  queueLayout->addWidget(queue, 1);
  auto* queueButtons = new QHBoxLayout;
  queueButtons->addWidget(next);
  queueButtons->addWidget(remove);
  queueButtons->addWidget(clearQueue);
  queueButtons->addStretch(1);
  queueButtons->addWidget(playQueue);
  queueLayout->addLayout(queueButtons);

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(songsBox);
  split->addWidget(queueBox);
  // The songs outweigh the queue 3 to 2 when the splitter shares out height.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  // Without this a pane could be dragged down to nothing, leaving its controls out of sight.
  split->setChildrenCollapsible(false);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status, 1);
  bottom->addWidget(stopQueue);

  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(split, 1);
  all->addLayout(bottom);
}

void PlaylistWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open, so a close request has no effect until whoever
  // receives closeAsked hides or deletes the window.
  event->ignore();
  emit closeAsked();
}

}  // namespace quorvel::playlist
