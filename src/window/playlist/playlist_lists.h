#pragma once
// The two lists of the Playlist window: the search results, which a person drags songs
// out of, and the queue, which takes them, is reordered by dragging and loses the selected
// songs to Delete. Both only report what was done; the window changes the queue.
#include <QListWidget>
#include <QStringList>
#include <QTreeWidget>
#include <vector>

namespace quorvel::playlist {

inline const QString kSongPathsMime = QStringLiteral("application/x-quorvel-song-paths");
inline constexpr int kPathRole = Qt::UserRole;

class ResultsTree final : public QTreeWidget {
  Q_OBJECT

 public:
  explicit ResultsTree(QWidget* parent = nullptr);
  QStringList selectedPaths() const;

 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

class QueueList final : public QListWidget {
  Q_OBJECT

 public:
  explicit QueueList(QWidget* parent = nullptr);
  std::vector<int> selectedRows() const;

 signals:
  void songsDropped(const QStringList& paths, int row);
  void rowsMoved(const std::vector<int>& rows, int before);
  void removeAsked(const std::vector<int>& rows);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QStringList mimeTypes() const override;

 private:
  int dropRow(const QPoint& pos) const;
};

}  // namespace quorvel::playlist
