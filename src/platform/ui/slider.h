#pragma once
// The window's slider. A vertical slider has its minimum at the top unless it is reversed
// (then the minimum is at the bottom); a horizontal one has its minimum at the left.
#include <QSlider>

namespace quorvel::ui {

class Slider : public QSlider {
  Q_OBJECT
  Q_PROPERTY(bool reversed READ reversed WRITE setReversed)
  Q_PROPERTY(bool snap READ snap WRITE setSnap)
  Q_PROPERTY(QString caption READ caption WRITE setCaption)

 public:
  explicit Slider(Qt::Orientation orientation, QWidget* parent = nullptr);

  bool reversed() const { return reversed_; }
  void setReversed(bool reversed);
  // Snapping sliders move in whole ticks only (every slider value is whole; kept for the design).
  bool snap() const { return snap_; }
  void setSnap(bool snap) { snap_ = snap; }
  // The caption shown beside the slider ("MASTER", "AUDIO" …); drawn by the window's layout.
  QString caption() const { return caption_; }
  void setCaption(const QString& caption) { caption_ = caption; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyDirection();
  bool reversed_ = false;
  bool snap_ = false;
  QString caption_;
};

}  // namespace quorvel::ui
