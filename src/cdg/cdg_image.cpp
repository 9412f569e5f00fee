/*
 * Turns the decoded screen into a QImage by way of toArgb.
 */
#include "cdg/cdg_image.h"

#include <cstring>

#include "cdg/cdg_decoder.h"

namespace quorvel::cdg {

QImage cdgImage(const Screen& screen, bool withTransparency) {
  const std::vector<uint32_t> argb = toArgb(screen, withTransparency);
  QImage image(kWidth, kHeight, withTransparency ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return image;
  // Copied by row, 300 * 4 = 1200 bytes each, since QImage decides where its scan lines start.
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(image.scanLine(y), argb.data() + size_t(y) * kWidth, kWidth * sizeof(uint32_t));
  return image;
}

}  // namespace quorvel::cdg
