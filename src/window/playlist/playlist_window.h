#pragma once
// The Playlist window's widgets: "Add folder…" with the scan's progress and Cancel, the
// search box and its results, the queue with its buttons, "Play the queue", and a line
// for what happened last. It only builds and lays them out; the Playlist drives them.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quorvel::playlist {

class ResultsTree;
class QueueList;

class PlaylistWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PlaylistWindow(QWidget* mainWindow);

  QPushButton* addFolder = nullptr;
  QProgressBar* scanProgress = nullptr;
  QPushButton* cancelScan = nullptr;
  QLabel* folders = nullptr;
  QLineEdit* search = nullptr;
  ResultsTree* results = nullptr;
  QPushButton* addToQueue = nullptr;
  QueueList* queue = nullptr;
  QPushButton* next = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* clearQueue = nullptr;
  QCheckBox* playQueue = nullptr;
  QLabel* status = nullptr;
  QPushButton* stopQueue = nullptr;  // shown while a countdown runs

  // The smallest frame it is usable in, and the size it asks for.
  static QSize leastSize() { return {380, 240}; }
  static QSize wantedSize() { return {640, 720}; }

 signals:
  // Closed by its frame: as a second press of the "Playlist" button.
  void closeAsked();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace quorvel::playlist
