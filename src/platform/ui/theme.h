#pragma once
// Fonts and colours of the window.
#include <QColor>
#include <QFont>
#include <QString>

namespace quorvel::ui {

// "Tahoma" when the machine has it, else DejaVu Sans (every Debian desktop has it).
QFont windowFont(qreal pointSize, bool bold = false);
// The lyrics pane's font: Tahoma, falling back to a bold DejaVu Sans.
QFont lyricsFont(int pixelSize);

// The window's style sheet (dark panel look).
QString windowStyleSheet();

namespace colors {
inline const QColor Window{38, 40, 46};
inline const QColor Panel{48, 51, 58};
inline const QColor Accent{255, 160, 30};
inline const QColor LyricsBack{64, 64, 64};
}  // namespace colors

}  // namespace quorvel::ui
