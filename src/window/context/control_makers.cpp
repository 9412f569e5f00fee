/*
 * Creates the window's widgets, timers and menu entries from a few arguments, so that layout code
 * needs about one call per control. Most makers pass the new widget through named(), then set its
 * rectangle and look. Each object gets a parent or a menu that owns it, so callers keep plain
 * pointers and delete nothing.
 */
#include "window/context/control_makers.h"

#include <QAction>

#include "platform/ui/theme.h"

namespace quorvel::control_makers {

// Names one element of a control array: base SldMp3 and index 1 give SldMp3_1.
QString indexed(const char* base, int i) {
  return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i);
}

Button* button(QWidget* parent, const QString& name, const QString& caption, const QString& tip,
               const QRect& geom) {
  auto* b = named(new Button(caption, parent), name);
  if (!tip.isEmpty()) b->setToolTip(tip);
  b->setGeometry(geom);
  return b;
}

Label* label(QWidget* parent, const QString& name, const QString& caption, const QRect& geom,
             const char* role, Qt::Alignment align) {
  auto* l = named(new Label(caption, parent), name);
  l->setGeometry(geom);
  l->setAlignment(align);
  if (role) l->setProperty("role", QLatin1String(role));
  return l;
}

// Sets no object name, so a search by name cannot find this text; use label() for one that
// handlers change.
QLabel* caption(QWidget* parent, const QString& text, const QRect& geom, Qt::Alignment align,
                const char* role) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(geom);
  l->setAlignment(align);
  l->setProperty("role", QLatin1String(role));
  l->setFont(ui::windowFont(7));
  return l;
}

Slider* slider(QWidget* parent, const QString& name, Qt::Orientation o, int min, int max, int value,
               const QRect& geom, bool reversed, bool snap, const QString& tip,
               const QString& cap) {
  auto* s = named(new Slider(o, parent), name);
  // The range comes before the value, because a Qt slider clamps a value to the range in force.
  s->setRange(min, max);
  s->setValue(value);
  s->setReversed(reversed);
  s->setSnap(snap);
  s->setCaption(cap);
  if (!tip.isEmpty()) s->setToolTip(tip);
  s->setGeometry(geom);
  return s;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& cap, const QRect& geom,
                 const QString& tip) {
  auto* c = named(new QCheckBox(cap, parent), name);
  c->setGeometry(geom);
  if (!tip.isEmpty()) c->setToolTip(tip);
  return c;
}

QLineEdit* edit(QWidget* parent, const QString& name, const QRect& geom) {
  auto* e = named(new QLineEdit(parent), name);
  e->setGeometry(geom);
  return e;
}

PictureBox* picture(QWidget* parent, const QString& name, const QRect& geom, const QColor& back) {
  auto* p = named(new PictureBox(parent), name);
  p->setGeometry(geom);
  p->setBackgroundColor(back);
  return p;
}

QFrame* panel(QWidget* parent, const QRect& geom, const QString& title) {
  auto* f = new QFrame(parent);
  // Every panel bears this same name, so it cannot pick out a single one.
  f->setObjectName(QStringLiteral("panel"));
  f->setGeometry(geom);
  if (!title.isEmpty()) {
    auto* t = new QLabel(title, f);
    // Ten pixels stay free on both sides: a panel 168 wide gets a title 148 wide.
    t->setProperty("role", QStringLiteral("panelTitle"));
    t->setFont(ui::windowFont(8, true));
    t->setGeometry(10, 5, geom.width() - 20, 16);
  }
  return f;
}

// Only prepares the timer; it repeats at the interval once something starts it.
QTimer* timer(QObject* owner, const char* name, int ms, Qt::TimerType type) {
  auto* t = new QTimer(owner);
  t->setObjectName(QLatin1String(name));
  t->setInterval(ms);
  t->setTimerType(type);
  return t;
}

QAction* action(QMenu* menu, const char* name, const QString& text) {
  auto* a = menu->addAction(text);
  a->setObjectName(QLatin1String(name));
  return a;
}

}  // namespace quorvel::control_makers
