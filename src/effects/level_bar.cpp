#include "effects/level_bar.h"

#include <QPainter>
#include <cmath>

namespace quorvel {

double levelBarTop(int left, int height) {
  return height - double(left) / kLevelFullScale * height;
}

void drawLevelBar(QImage& picture, DWORD level, const QColor& background, const QColor& outline,
                  const QColor& fill) {
  picture.fill(background);
  if (level == ~DWORD{0}) return;
  const int w = picture.width();
  const int h = picture.height();
  const long top = std::lround(levelBarTop(int(level & 0xffff), h));
  if (top >= h) return;  // silence: the box has no height
  // The box's right and bottom edges fall just outside the picture, as they did for the
  // original's box drawn to the picture's full width and height.
  const int y0 = int(std::max(top, -1L));
  QPainter p(&picture);
  p.fillRect(QRect(0, y0 + 1, w, h - y0 - 1), fill);
  p.fillRect(QRect(0, y0, 1, h - y0), outline);
  if (y0 >= 0) p.fillRect(QRect(0, y0, w, 1), outline);
}

}  // namespace quorvel
