/*
 * Paints a picture it holds only by reference, so that picture must outlive the strip. Its owner
 * changes the picture and then calls refresh, which shows or hides the widget and queues a
 * repaint. Painting takes one of two paths: the result text when there is one, otherwise note
 * bars, the line at the present moment and the sung curve.
 */
#include "window/score/score_strip.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "score/live_pitch.h"

namespace quorvel {

namespace {

constexpr int kBackgroundAlpha = 200;  // the words under the strip still show a little
// Bounds the memory the measurements take: at 60 paintings a second that each add one, the list is
// full after about 28 minutes, and later lags are dropped until clearLags.
constexpr size_t kMostLags = 100000;

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

}  // namespace

ScoreStrip::ScoreStrip(QWidget* host, std::function<QRectF()> area, const StripPicture& picture)
    : QWidget(host), area_(std::move(area)), picture_(picture) {
  setObjectName(QStringLiteral("scoreStrip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // A child is not resized with its host, so the host's events are watched to keep the strip in
  // place.
  host->installEventFilter(this);
  hide();
  place();
}

void ScoreStrip::place() {
  const QRectF a = area_();
  const QRectF quarter(a.left(), a.top() + a.height() * 0.75, a.width(), a.height() * 0.25);
  setGeometry(quarter.toAlignedRect());
}

bool ScoreStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    place();
  return QWidget::eventFilter(watched, event);
}

void ScoreStrip::refresh() {
  if (!picture_.shown) {
    if (isVisible()) hide();
    return;
  }
  // Placed again on each showing, as the area may have changed without a host event; raise puts it
  // above its sibling widgets.
  if (!isVisible()) {
    place();
    show();
    raise();
  }
  update();
}

void ScoreStrip::paintEvent(QPaintEvent*) {
  const StripPicture& s = picture_;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), withAlpha(s.colors.Background, kBackgroundAlpha));
  if (!s.result.isEmpty()) {
    paintResult(p);
    return;
  }
  // The lower bounds here and on the keys keep the two mappings below from dividing by zero.
  const double span = std::max(1e-3, s.to - s.from);
  const double keys = std::max(1, s.high - s.low);
  const double w = width(), h = height();
  auto x = [&](double t) { return (t - s.from) / span * w; };
  // The half centres a key in its row: for keys 57 to 72 there are 16 rows, with 57 drawn h/32
  // above the bottom and 72 h/32 below the top.
  auto y = [&](double key) { return h - (key - s.low + 0.5) / (keys + 1) * h; };
  const double bar = std::max(3.0, h / (keys + 1));

  for (const score::MelodyNote& n : s.notes) {
    const QRectF r(QPointF(x(n.start), y(n.key) - bar / 2), QPointF(x(n.end), y(n.key) + bar / 2));
    // What the song has passed in the sung colour, the rest as the next words are.
    p.fillRect(r, withAlpha(s.colors.NextColor, 170));
    if (s.now > n.start)
      p.fillRect(QRectF(r.topLeft(), QPointF(std::min(x(s.now), r.right()), r.bottom())),
                 withAlpha(s.colors.SungColor, 200));
  }
  p.setPen(QPen(withAlpha(s.colors.NextColor, 120), 1));
  p.drawLine(QPointF(x(s.now), 0), QPointF(x(s.now), h));

  QPainterPath line;
  bool open = false;
  for (const SungPoint& pt : s.sung) {
    // The next pitched point then starts with moveTo, so the pitches either side of a gap are not
    // joined.
    if (std::isnan(pt.key)) {
      open = false;
      continue;
    }
    const QPointF at(x(pt.seconds), y(pt.key));
    if (open)
      line.lineTo(at);
    else
      line.moveTo(at);
    open = true;
  }
  p.setPen(
      QPen(s.colors.SungColor, std::max(2.0, h / 40), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(line);
  // Zero means the latest frame brought no voiced pitch, so there is no lag to measure.
  if (s.newestInput > 0 && lags_.size() < kMostLags)
    lags_.push_back(score::LivePitch::now() - s.newestInput);
}

void ScoreStrip::paintResult(QPainter& p) {
  const StripPicture& s = picture_;
  QFont big = font();
  big.setBold(true);
  // The floor keeps the pixel size valid on a tiny strip; at 100 pixels high the score is 45
  // alone, or 36 above a detail line.
  big.setPixelSize(std::max(10, int(height() * (s.resultDetail.isEmpty() ? 0.45 : 0.36))));
  QFont small = font();
  small.setPixelSize(std::max(8, int(height() * 0.2)));
  const QRect top(0, 0, width(), s.resultDetail.isEmpty() ? height() : height() * 3 / 5);
  p.setPen(s.colors.SungColor);
  p.setFont(big);
  p.drawText(top, Qt::AlignCenter, s.result);
  if (s.resultDetail.isEmpty()) return;
  p.setPen(s.colors.NextColor);
  p.setFont(small);
  p.drawText(QRect(0, top.bottom(), width(), height() - top.bottom()), Qt::AlignCenter,
             QFontMetrics(small).elidedText(s.resultDetail, Qt::ElideRight, width() - 8));
}

}  // namespace quorvel
