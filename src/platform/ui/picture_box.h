#pragma once
// A picture box that keeps its drawing: code paints into a persistent off-screen image, the
// widget shows it. clear() fills the image with the background colour.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace quorvel::ui {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // Always the widget's size, also before the window is first shown.
  QImage& image() {
    syncSize();
    return image_;
  }
  const QImage& image() const {
    syncSize();
    return image_;
  }
  QColor backgroundColor() const { return background_; }
  // Setting the background colour clears the drawing, as it did on the original control.
  void setBackgroundColor(const QColor& color);
  QColor foregroundColor() const { return foreground_; }
  void setForegroundColor(const QColor& color) { foreground_ = color; }
  void clear();
  // Indicator pictures look dimmed while disabled.
  void setDimWhenDisabled(bool dim) {
    dimWhenDisabled_ = dim;
    update();
  }
  // Shows what was drawn into image().
  void refresh() { update(); }
  // The image holds pixel art (a CD+G screen): views that enlarge it keep it sharp.
  // `source`, when given, is the art at its own size, which a larger view enlarges
  // rather than the image already scaled to the box.
  void setPixelArt(bool on, const QImage& source = {}) {
    pixelArt_ = on;
    pixelArtSource_ = on ? source : QImage();
  }
  bool pixelArt() const { return pixelArt_; }
  const QImage& pixelArtSource() const { return pixelArtSource_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void syncSize() const;
  mutable QImage image_;
  QColor background_{0, 0, 0};
  QColor foreground_{255, 255, 255};
  bool dimWhenDisabled_ = false;
  bool pixelArt_ = false;
  QImage pixelArtSource_;
};

}  // namespace quorvel::ui
