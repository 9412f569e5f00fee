/*
 * Sets up two list widgets that pass songs from one to the other by drag and drop. The results
 * write the dragged paths, one to a line, under a MIME type of the program's own. The queue list
 * takes that type, or a drag of its own rows, and turns the drop into a signal with a target row.
 * It leaves its rows as they are on a drop or a delete key, so the receiver must change the queue
 * and refill the list.
 */
#include "window/playlist/playlist_lists.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

namespace quorvel::playlist {

ResultsTree::ResultsTree(QWidget* parent) : QTreeWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
}

QStringList ResultsTree::selectedPaths() const {
  QStringList paths;
  for (QTreeWidgetItem* item : selectedItems()) paths << item->data(0, kPathRole).toString();
  return paths;
}

// Replaces the base class's data, so a drag carries paths and not cell texts. Qt takes ownership
// of the returned object.
QMimeData* ResultsTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  QStringList paths;
  for (QTreeWidgetItem* item : items) paths << item->data(0, kPathRole).toString();
  auto* data = new QMimeData;
  data->setData(kSongPathsMime, paths.join(QLatin1Char('\n')).toUtf8());
  return data;
}

QueueList::QueueList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

std::vector<int> QueueList::selectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
  // Qt gives the selection in no promised order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The base class's drag handling asks this list which formats may be dropped, so the song paths
// must be in it.
QStringList QueueList::mimeTypes() const {
  return QListWidget::mimeTypes() << kSongPathsMime;
}

void QueueList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this || event->mimeData()->hasFormat(kSongPathsMime))
    QListWidget::dragEnterEvent(event);
  else
    event->ignore();
}

void QueueList::dragMoveEvent(QDragMoveEvent* event) {
  // The base class goes first for the drop indicator and scrolling; its verdict on song paths is
  // then overruled.
  QListWidget::dragMoveEvent(event);
  if (event->source() != this && event->mimeData()->hasFormat(kSongPathsMime))
    event->acceptProposedAction();
}

// The upper half of an item means before it, the lower half after it. For row 2 covering y 40 to
// 59 the centre is 49, so 49 gives 2 and 50 gives 3. Below the last item the answer is the end.
int QueueList::dropRow(const QPoint& pos) const {
  const QModelIndex at = indexAt(pos);
  if (!at.isValid()) return count();
  const QRect r = visualRect(at);
  return pos.y() > r.center().y() ? at.row() + 1 : at.row();
}

void QueueList::dropEvent(QDropEvent* event) {
  const int row = dropRow(event->position().toPoint());
  if (event->source() == this) {
    const std::vector<int> rows = selectedRows();
    // Copy, not move: the view must not remove the rows itself; the queue is refilled.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit rowsMoved(rows, row);
    return;
  }
  if (!event->mimeData()->hasFormat(kSongPathsMime)) {
    event->ignore();
    return;
  }
  const QStringList paths = QString::fromUtf8(event->mimeData()->data(kSongPathsMime))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit songsDropped(paths, row);
}

void QueueList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    emit removeAsked(selectedRows());
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace quorvel::playlist
