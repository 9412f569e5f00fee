/*
 * Builds the window's two fonts and returns its style sheet as one constant string. Both fonts
 * name Tahoma first and DejaVu Sans second and leave the choice to Qt; lyricsFont also asks
 * hasTahoma, because its weight depends on which one is found.
 */
#include "platform/ui/theme.h"

#include <QFontDatabase>

namespace quorvel::ui {

namespace {
bool hasTahoma() {
  // The font list is searched on the first call only, so a font installed while the program runs
  // changes nothing here.
  static const bool has =
      QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
  return has;
}
}  // namespace

QFont windowFont(qreal pointSize, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  return f;
}

QFont lyricsFont(int pixelSize) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  // Pixels, unlike the points of windowFont, so this size does not follow the screen's logical
  // resolution.
  f.setPixelSize(pixelSize);
  // The fallback is drawn bold so the lines keep Tahoma's weight on the dark pane.
  f.setBold(!hasTahoma());
  return f;
}

QString windowStyleSheet() {
  // Rules with a role apply only to labels whose dynamic property "role" has that value, and the
  // panel rule needs the object name "panel". Qt does not restyle a widget when such a property
  // changes later; it has to be polished again.
  return QStringLiteral(R"(
QMainWindow, QDialog { background: #26282e; }
QWidget { color: #e6e6e6; }
QMenuBar { background: #1d1f23; color: #e6e6e6; border-bottom: 1px solid #111; }
QMenuBar::item { padding: 3px 10px; background: transparent; }
QMenuBar::item:selected { background: #3a3e47; }
QMenuBar::item:disabled { color: #6a6d74; }
QMenu { background: #2b2e34; border: 1px solid #111; }
QMenu::item { padding: 4px 22px; }
QMenu::item:selected { background: #ff9f1e; color: #111; }
QMenu::item:disabled { color: #6a6d74; }
QFrame#panel { background: #30333a; border: 1px solid #1a1b1f; border-radius: 6px; }
QLabel { background: transparent; }
QLabel[role="panelTitle"] { color: #ffa01e; font-weight: bold; }
QLabel[role="caption"] { color: #a9adb6; }
QLabel[role="value"] { color: #ffd27a; font-weight: bold; }
QLabel[role="clock"] { color: #7fe37f; font-weight: bold; }
QLabel[role="badge"] { color: #111; background: #ffa01e; border-radius: 3px; padding: 1px 6px; font-weight: bold; }
QLabel[role="recording"] { color: #ff5c5c; font-weight: bold; }
QLineEdit { background: #1b1d21; border: 1px solid #44474f; border-radius: 3px; padding: 1px 4px; color: #f0f0f0; selection-background-color: #ff9f1e; }
QLineEdit:read-only { color: #d8d8d8; }
QCheckBox { spacing: 4px; }
QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #5a5e68; border-radius: 3px; background: #1b1d21; }
QCheckBox::indicator:checked { background: #ffa01e; border-color: #ffa01e; }
QCheckBox::indicator:disabled { background: #2d2f34; border-color: #3a3c42; }
QProgressBar { background: #1b1d21; border: 1px solid #44474f; border-radius: 3px; text-align: center; color: #eee; }
QProgressBar::chunk { background: #ffa01e; border-radius: 2px; }
QComboBox { background: #1b1d21; border: 1px solid #44474f; border-radius: 3px; padding: 1px 4px; }
QToolTip { background: #fff8dc; color: #111; border: 1px solid #777; }
)");
}

}  // namespace quorvel::ui
