/*
 * Paints a push button's face, picture and caption by hand. The setters and the enter and leave
 * handlers store state and ask for a repaint; paintEvent then reads that state together with Qt's
 * enabled, down, checked and focus flags, and does not call the base class's painting. Glyphs go
 * through paintGlyph, a free function that needs just a painter, a rectangle and a colour, so it
 * can draw outside a Button too.
 */
#include "platform/ui/button.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel::ui {

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void Button::setGradient(const QColor& top, const QColor& bottom) {
  top_ = top;
  bottom_ = bottom;
  update();
}

void Button::setGlyph(Glyph g, const QColor& color) {
  glyph_ = g;
  glyphColor_ = color;
  update();
}

void Button::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QPushButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QPushButton::leaveEvent(event);
}

void paintGlyph(QPainter& p, Glyph g, const QRectF& r, const QColor& color) {
  // Glyph shapes are laid out as fractions of the shorter side around the centre, so they scale
  // without stretching. With s = 22 the Play triangle runs from 6.16 left of centre to 7.92 right
  // of it.
  const qreal s = std::min(r.width(), r.height());
  const QPointF c = r.center();
  // Paired with restore() at the end, so the caller's pen, brush and render hints survive.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  switch (g) {
    case Glyph::None:
      break;
    case Glyph::Play: {
      QPainterPath path;
      path.moveTo(c.x() - s * 0.28, c.y() - s * 0.34);
      path.lineTo(c.x() + s * 0.36, c.y());
      path.lineTo(c.x() - s * 0.28, c.y() + s * 0.34);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case Glyph::Stop:
      p.drawRoundedRect(QRectF(c.x() - s * 0.28, c.y() - s * 0.28, s * 0.56, s * 0.56), 2, 2);
      break;
    case Glyph::Pause:
      p.drawRoundedRect(QRectF(c.x() - s * 0.28, c.y() - s * 0.32, s * 0.2, s * 0.64), 1.5, 1.5);
      p.drawRoundedRect(QRectF(c.x() + s * 0.08, c.y() - s * 0.32, s * 0.2, s * 0.64), 1.5, 1.5);
      break;
    case Glyph::Record: {
      // The gradient's centre sits up and left of the disc's, which puts the light spot off-centre
      // and makes the disc look round.
      QRadialGradient rg(c - QPointF(s * 0.1, s * 0.1), s * 0.4);
      rg.setColorAt(0, color.lighter(150));
      rg.setColorAt(1, color);
      p.setBrush(rg);
      p.drawEllipse(c, s * 0.3, s * 0.3);
      break;
    }
    case Glyph::Microphone: {
      p.drawRoundedRect(QRectF(c.x() - s * 0.13, c.y() - s * 0.4, s * 0.26, s * 0.5), s * 0.13,
                        s * 0.13);
      // The capsule is filled, but the holder and stand are strokes and need a pen, which is off
      // until here.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(color, std::max<qreal>(1.5, s * 0.07), Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. 200
      // to 340 degrees is the lower curve, whose lowest point, 0.22 s below centre, is where the
      // stem starts.
      p.drawArc(QRectF(c.x() - s * 0.24, c.y() - s * 0.22, s * 0.48, s * 0.44), 200 * 16, 140 * 16);
      p.drawLine(QPointF(c.x(), c.y() + s * 0.22), QPointF(c.x(), c.y() + s * 0.36));
      p.drawLine(QPointF(c.x() - s * 0.14, c.y() + s * 0.38),
                 QPointF(c.x() + s * 0.14, c.y() + s * 0.38));
      break;
    }
    case Glyph::Mix: {
      p.setPen(QPen(color, std::max<qreal>(1.5, s * 0.07), Qt::SolidLine, Qt::RoundCap));
      const qreal xs[3] = {-0.25, 0, 0.25};
      const qreal ys[3] = {0.1, -0.15, 0.2};
      for (int i = 0; i < 3; ++i) {
        const qreal x = c.x() + xs[i] * s;
        p.drawLine(QPointF(x, c.y() - s * 0.36), QPointF(x, c.y() + s * 0.36));
        // The knob is filled without an outline, so the pen goes off here and is set again for the
        // next track line.
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(x - s * 0.09, c.y() + ys[i] * s - s * 0.05, s * 0.18, s * 0.1), 1,
                          1);
        p.setPen(QPen(color, std::max<qreal>(1.5, s * 0.07), Qt::SolidLine, Qt::RoundCap));
      }
      break;
    }
    case Glyph::Print:
      p.drawRect(QRectF(c.x() - s * 0.2, c.y() - s * 0.36, s * 0.4, s * 0.22));
      p.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.12, s * 0.72, s * 0.3), 2, 2);
      p.drawRect(QRectF(c.x() - s * 0.2, c.y() + s * 0.1, s * 0.4, s * 0.26));
      break;
    case Glyph::Open: {
      QPainterPath path;
      path.moveTo(c.x() - s * 0.38, c.y() - s * 0.26);
      path.lineTo(c.x() - s * 0.1, c.y() - s * 0.26);
      path.lineTo(c.x() - s * 0.02, c.y() - s * 0.16);
      path.lineTo(c.x() + s * 0.38, c.y() - s * 0.16);
      path.lineTo(c.x() + s * 0.38, c.y() + s * 0.28);
      path.lineTo(c.x() - s * 0.38, c.y() + s * 0.28);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case Glyph::Save:
      p.drawRoundedRect(QRectF(c.x() - s * 0.32, c.y() - s * 0.32, s * 0.64, s * 0.64), 2, 2);
      // Translucent black darkens whatever glyph colour lies below, so the inset shows without a
      // second colour.
      p.setBrush(QColor(0, 0, 0, 110));
      p.drawRect(QRectF(c.x() - s * 0.18, c.y() - s * 0.32, s * 0.36, s * 0.2));
      break;
    case Glyph::Playlist:
      for (int i = 0; i < 3; ++i) {
        // Row tops fall at -0.25, -0.03 and 0.19 s. The bullet's 0.04 s offset is half the bar's
        // height, which centres it on the bar.
        const qreal y = c.y() - s * 0.25 + i * s * 0.22;
        p.drawEllipse(QPointF(c.x() - s * 0.3, y + s * 0.04), s * 0.05, s * 0.05);
        p.drawRoundedRect(QRectF(c.x() - s * 0.18, y, s * 0.52, s * 0.08), 1, 1);
      }
      break;
  }
  p.restore();
}

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
  // widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool on = isEnabled();
  const bool down = isDown() || isChecked();

  QColor top = top_, bottom = bottom_;
  // The order sets priority: disabled beats pressed or checked, which beats hover, so a held
  // button is not lightened under the cursor.
  if (!on) {
    top = QColor(62, 64, 70);
    bottom = QColor(48, 50, 55);
  } else if (down) {
    // Reversing the gradient makes the face look sunk. The darkening then applies to the former
    // bottom colour, now on top.
    std::swap(top, bottom);
    top = top.darker(115);
  } else if (hover_) {
    top = top.lighter(118);
    bottom = bottom.lighter(118);
  }
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(hasFocus() && on ? QColor(255, 170, 40) : QColor(18, 19, 22), 1));
  p.setBrush(g);
  p.drawRoundedRect(r, 5, 5);
  // Highlight along the top edge.
  p.setPen(QPen(QColor(255, 255, 255, on ? 40 : 15), 1));
  // Stops 5 pixels short of each side to clear the rounded corners, whose radius is 5.
  p.drawLine(QPointF(r.left() + 5, r.top() + 1.5), QPointF(r.right() - 5, r.top() + 1.5));

  const QColor textColor = on ? QColor(240, 240, 240) : QColor(120, 122, 128);
  QRectF content = r.adjusted(6, 3, -6, -3);
  // Moved before the picture and caption areas are derived, so both shift together.
  if (down) content.translate(0, 1);
  const bool hasPicture = glyph_ != Glyph::None || !picture_.isNull();
  const QString caption = text();
  if (hasPicture) {
    QRectF pic = content;
    if (!caption.isEmpty()) {
      // With a caption the picture becomes a square at the left, at most 22 pixels high. A 100x30
      // button has content from x 6.5 to 93.5 and 23 high, so the picture spans 6.5 to 28.5 and
      // the caption is centred in what remains from 32.5.
      const qreal side = std::min(content.height(), 22.0);
      pic = QRectF(content.left(), content.center().y() - side / 2, side, side);
      content.setLeft(pic.right() + 4);
    }
    // A pixmap takes precedence over a glyph when both are set.
    if (!picture_.isNull()) {
      QPixmap scaled =
          picture_.scaled(pic.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
      // A pixmap has no single colour to grey out, so it is faded instead; opacity must return to
      // 1 before the caption is drawn.
      p.setOpacity(on ? 1.0 : 0.4);
      p.drawPixmap(QPointF(pic.center().x() - scaled.width() / 2.0,
                           pic.center().y() - scaled.height() / 2.0),
                   scaled);
      p.setOpacity(1.0);
    } else {
      paintGlyph(p, glyph_, pic, on ? glyphColor_ : QColor(110, 112, 118));
    }
  }
  if (!caption.isEmpty()) {
    p.setPen(textColor);
    p.setFont(font());
    p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
  }
}

}  // namespace quorvel::ui
