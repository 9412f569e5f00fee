#pragma once
// The window's command button: a gradient face with an optional picture (a drawn glyph or a
// pixmap) beside or instead of the caption.
#include <QColor>
#include <QPixmap>
#include <QPushButton>

namespace quorvel::ui {

enum class Glyph { None, Play, Stop, Pause, Record, Microphone, Mix, Print, Open, Save, Playlist };

class Button : public QPushButton {
  Q_OBJECT
 public:
  enum class Style { Gradient, Picture };

  explicit Button(const QString& caption = QString(), QWidget* parent = nullptr);

  Style buttonStyle() const { return style_; }
  void setButtonStyle(Style s) {
    style_ = s;
    update();
  }
  // Face colours, top to bottom.
  void setGradient(const QColor& top, const QColor& bottom);
  void setGlyph(Glyph g, const QColor& color = QColor(235, 235, 235));
  Glyph glyph() const { return glyph_; }
  void setPicture(const QPixmap& pixmap) {
    picture_ = pixmap;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Style style_ = Style::Gradient;
  QColor top_{92, 98, 110};
  QColor bottom_{52, 56, 64};
  Glyph glyph_ = Glyph::None;
  QColor glyphColor_{235, 235, 235};
  QPixmap picture_;
  bool hover_ = false;
};

// Draws `g` centred in `r`.
void paintGlyph(class QPainter& p, Glyph g, const QRectF& r, const QColor& color);

}  // namespace quorvel::ui
