#pragma once
// The CD+G screen as a QImage, for drawing it scaled (without smoothing) or saving it.
#include <QImage>

#include "cdg/cdg_screen.h"

namespace quorvel::cdg {

// kWidth x kHeight as toArgb shows it: Format_RGB32, or Format_ARGB32 with the transparent
// colour clear when `withTransparency`.
QImage cdgImage(const Screen& screen, bool withTransparency = false);

}  // namespace quorvel::cdg
