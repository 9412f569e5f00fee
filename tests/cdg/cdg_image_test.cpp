// The screen as a QImage: the same pixels as toArgb, in the format a caller draws.
#include "cdg/cdg_image.h"

#include <gtest/gtest.h>

#include "cdg/cdg_decoder.h"
#include "cdg_writer.h"

namespace quorvel::cdg {
namespace {

namespace w = quorvel::testing::cdg;

// Plays a short made stream to its end, draws the decoded screen with and without transparency,
// and compares each pixel with toArgb of the same screen. The stream mixes a border, a tile, a
// scroll and a transparent colour, so the comparison covers more than one flat fill.
TEST(CdgImage, PixelsAreTheShownPicture) {
  w::Writer stream;
  stream.coloursLow({0x000, 0xF00, 0x0F0, 0x00F, 0x123, 0x456, 0x789, 0xABC})
      .memoryPreset(1)
      .borderPreset(2)
      .tile(3, 4, 9, 20, {0x3F, 0, 0x21, 0x12, 0x0C, 0x3F, 0, 1, 2, 4, 8, 16})
      .scrollCopy(w::kStay, 3, w::kStay, 5)
      .transparent(1);
  Decoder d(stream.bytes());
  d.seekToPacket(d.packetCount());
  for (const bool clear : {false, true}) {
    const QImage image = cdgImage(d.screen(), clear);
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(image.format(), clear ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const std::vector<uint32_t> argb = toArgb(d.screen(), clear);
    // Mismatches are counted and checked once, so a wrong image gives one failure instead of one
    // per pixel.
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        differing += image.pixel(x, y) != argb[size_t(y) * kWidth + x];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00u) << "the border colour, 0x0F0";
    EXPECT_EQ(qAlpha(image.pixel(150, 100)), clear ? 0 : 255) << "colour 1, the transparent one";
  }
}

}  // namespace
}  // namespace quorvel::cdg
