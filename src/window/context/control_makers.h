#pragma once
// The makers the window's controls are built with: each names a widget (journeys and the
// handlers find controls by name), places it and gives it its look.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <QString>
#include <QTimer>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"

namespace quorvel::control_makers {

using ui::Button;
using ui::Label;
using ui::PictureBox;
using ui::Slider;

QString indexed(const char* base, int i);

template <class T>
T* named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

Button* button(QWidget* parent, const QString& name, const QString& caption, const QString& tip,
               const QRect& geom);
Label* label(QWidget* parent, const QString& name, const QString& caption, const QRect& geom,
             const char* role = nullptr, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Decoration text that is not a control of its own.
QLabel* caption(QWidget* parent, const QString& text, const QRect& geom,
                Qt::Alignment align = Qt::AlignHCenter | Qt::AlignVCenter,
                const char* role = "caption");
Slider* slider(QWidget* parent, const QString& name, Qt::Orientation o, int min, int max, int value,
               const QRect& geom, bool reversed = false, bool snap = false, const QString& tip = {},
               const QString& cap = {});
QCheckBox* check(QWidget* parent, const QString& name, const QString& cap, const QRect& geom,
                 const QString& tip = {});
QLineEdit* edit(QWidget* parent, const QString& name, const QRect& geom);
PictureBox* picture(QWidget* parent, const QString& name, const QRect& geom, const QColor& back);
QFrame* panel(QWidget* parent, const QRect& geom, const QString& title);
QTimer* timer(QObject* owner, const char* name, int ms, Qt::TimerType type = Qt::CoarseTimer);
QAction* action(QMenu* menu, const char* name, const QString& text);

// One column of the slider panels: value label on top, vertical slider, caption below.
constexpr int kColTop = 26;
constexpr int kValueH = 16;
constexpr int kSliderTop = kColTop + kValueH + 2;
constexpr int kSliderH = 104;
constexpr int kCaptionTop = kSliderTop + kSliderH + 2;

inline QRect valueRect(int x, int w) {
  return {x, kColTop, w, kValueH};
}
inline QRect sliderRect(int x, int w) {
  return {x + (w - 34) / 2, kSliderTop, 34, kSliderH};
}
inline QRect captionRect(int x, int w) {
  return {x - 4, kCaptionTop, w + 8, 16};
}

}  // namespace quorvel::control_makers
