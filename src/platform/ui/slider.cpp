/*
 * Keeps a slider's drawn direction and its key direction in step, and paints the whole control by
 * hand. The constructor and setReversed both end in applyDirection, which turns the orientation
 * and the reversed flag into Qt's two inversion flags. paintEvent then asks the style for geometry
 * only: the option it fills carries those flags, so the thumb rectangle already lies where the
 * direction puts it, and the fill, ticks and cap are placed to match.
 */
#include "platform/ui/slider.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

namespace quorvel::ui {

Slider::Slider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  // Page Up and Page Down move by one value instead of Qt's default of ten.
  setPageStep(1);
  setFocusPolicy(Qt::StrongFocus);
  // Needed even before anything is reversed: a vertical slider with reversed_ false wants
  // inversion on, while Qt starts with it off.
  applyDirection();
}

void Slider::setReversed(bool reversed) {
  reversed_ = reversed;
  applyDirection();
}

void Slider::applyDirection() {
  // Qt puts a vertical minimum at the bottom; ours sits at the top unless reversed.
  const bool inverted = orientation() == Qt::Vertical ? !reversed_ : reversed_;
  setInvertedAppearance(inverted);
  // Keys and wheel follow the thumb: Up moves it up whatever the direction.
  setInvertedControls(inverted);
}

void Slider::paintEvent(QPaintEvent*) {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool vertical = orientation() == Qt::Vertical;
  const bool on = isEnabled();

  // Track.
  QRectF track = groove;
  const qreal thick = 4.0;
  if (vertical) {
    track = QRectF(groove.center().x() - thick / 2, groove.top() + 2, thick, groove.height() - 4);
  } else {
    track = QRectF(groove.left() + 2, groove.center().y() - thick / 2, groove.width() - 4, thick);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 22, 26));
  p.drawRoundedRect(track, 2, 2);

  // Filled part: up to the thumb from the bottom (vertical; up means more on every slider
  // of the window) or from the left, or from zero on sliders centred on zero.
  QRectF fill = track;
  // Converting to QRectF first keeps the half pixel that QRect::center drops: a handle 11 wide at
  // x 0 has its centre at 5.5 here, not 5.
  const QPointF hc = QRectF(handle).center();
  qreal from = vertical ? track.bottom() : track.left();
  if (minimum() < 0 && maximum() > 0) {
    // Asking the style where the thumb would sit at zero gives the fill's start by the same rule
    // as its end, so at value zero the two meet and the fill has no length.
    QStyleOptionSlider zero = opt;
    zero.sliderPosition = 0;
    zero.sliderValue = 0;
    const QRectF z =
        style()->subControlRect(QStyle::CC_Slider, &zero, QStyle::SC_SliderHandle, this);
    from = vertical ? z.center().y() : z.center().x();
  }
  if (vertical) {
    fill.setTop(std::min(from, hc.y()));
    fill.setBottom(std::max(from, hc.y()));
  } else {
    fill.setLeft(std::min(from, hc.x()));
    fill.setRight(std::max(from, hc.x()));
  }
  QLinearGradient fg(fill.topLeft(), vertical ? fill.bottomLeft() : fill.topRight());
  fg.setColorAt(0, on ? QColor(255, 170, 40) : QColor(90, 90, 90));
  fg.setColorAt(1, on ? QColor(230, 110, 20) : QColor(70, 70, 70));
  p.setBrush(fg);
  p.drawRoundedRect(fill, 2, 2);

  // Ticks.
  if (tickPosition() != QSlider::NoTicks && tickInterval() > 0 && maximum() > minimum()) {
    p.setPen(QColor(110, 115, 125));
    for (int v = minimum(); v <= maximum(); v += tickInterval()) {
      // The thumb's centre travels the groove less one handle length, so half a handle is added
      // back below. With a groove of 100, a handle of 10 and a range of 0 to 10, value 5 gives 45,
      // and the tick lies at 50.
      const int pos = QStyle::sliderPositionFromValue(
          minimum(), maximum(), v,
          (vertical ? groove.height() - handle.height() : groove.width() - handle.width()),
          opt.upsideDown);
      if (vertical) {
        const int y = groove.top() + pos + handle.height() / 2;
        p.drawLine(QPointF(track.left() - 7, y), QPointF(track.left() - 3, y));
      } else {
        const int x = groove.left() + pos + handle.width() / 2;
        p.drawLine(QPointF(x, track.bottom() + 3), QPointF(x, track.bottom() + 7));
      }
    }
  }

  // Thumb: a small metallic cap.
  QRectF cap = vertical ? QRectF(handle.center().x() - 9, hc.y() - 5, 18, 10)
                        : QRectF(hc.x() - 5, handle.center().y() - 9, 10, 18);
  QLinearGradient cg(cap.topLeft(), vertical ? cap.bottomLeft() : cap.topRight());
  cg.setColorAt(0, on ? QColor(235, 238, 242) : QColor(130, 130, 130));
  cg.setColorAt(0.5, on ? QColor(175, 180, 190) : QColor(100, 100, 100));
  cg.setColorAt(1, on ? QColor(120, 125, 135) : QColor(80, 80, 80));
  p.setPen(QPen(QColor(15, 15, 18), 1));
  p.setBrush(cg);
  p.drawRoundedRect(cap, 2.5, 2.5);
  p.setPen(QPen(on ? QColor(255, 150, 30) : QColor(60, 60, 60), 1.5));
  if (vertical)
    p.drawLine(QPointF(cap.left() + 3, hc.y()), QPointF(cap.right() - 3, hc.y()));
  else
    p.drawLine(QPointF(hc.x(), cap.top() + 3), QPointF(hc.x(), cap.bottom() - 3));

  if (hasFocus()) {
    p.setPen(QPen(QColor(255, 170, 40, 120), 1));
    // Without this the cap's gradient, still the current brush, would fill the whole widget.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
}

}  // namespace quorvel::ui
