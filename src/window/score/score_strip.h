#pragma once
// The score strip: over the bottom quarter of a lyrics view, the melody notes of the line
// being sung as bars and the sung pitch as a line; at the song's end, the score. It lets
// every click through to the view under it.
#include <QWidget>
#include <functional>
#include <vector>

#include "window/score/strip_picture.h"

namespace quorvel {

class ScoreStrip final : public QWidget {
 public:
  // A child of `host`, kept over the bottom quarter of `area()` (host coordinates).
  ScoreStrip(QWidget* host, std::function<QRectF()> area, const StripPicture& picture);

  // Shows the picture as it now stands (or hides the strip when it is not to be shown).
  void refresh();
  // How far behind the input the sung line was at each painting, in seconds (measurements).
  const std::vector<double>& lags() const { return lags_; }
  void clearLags() { lags_.clear(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void paintResult(QPainter& p);

  std::function<QRectF()> area_;
  const StripPicture& picture_;
  std::vector<double> lags_;
};

}  // namespace quorvel
