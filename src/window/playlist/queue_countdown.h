#pragma once
// The pause between two songs of the queue, counted down in seconds over the lyrics pane;
// a click on it cancels it.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace quorvel::playlist {

inline constexpr int kCountdownSeconds = 5;

class QueueCountdown final : public QObject {
  Q_OBJECT

 public:
  // `pane`: the widget it is shown over (the lyrics pane); none shows it nowhere.
  explicit QueueCountdown(QWidget* pane);
  ~QueueCountdown() override;

  void start(const QString& title, int seconds = kCountdownSeconds);
  void stop();
  bool running() const { return timer_.isActive(); }
  int remaining() const { return remaining_; }
  QLabel* overlay() const { return overlay_; }

 signals:
  void ticked(int remaining);  // once a second, from `seconds` down to 1
  void finished();             // counted down to 0
  void clicked();              // the person clicked the countdown

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show();

  QPointer<QLabel> overlay_;
  QTimer timer_;
  QString title_;
  int remaining_ = 0;
};

}  // namespace quorvel::playlist
