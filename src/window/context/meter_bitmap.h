#pragma once
// The bitmap the spectrum is drawn into: an 8-bit paletted 368 x 140 image with a
// fixed palette running green -> red for the bars, then blue, magenta, and yellow.
#include <array>
#include <cstdint>

namespace quorvel {

struct PaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
};

struct SpectrumBitmap {
  // The bitmap description (a Windows BITMAPINFOHEADER's fields).
  int32_t HeaderSize = 40;
  int32_t Width = 368;
  int32_t Height = 140;
  int16_t Planes = 1;
  int16_t BitCount = 8;
  int32_t ColoursUsed = 256;
  std::array<PaletteEntry, 256> Palette{};
};

// The description and palette filled in at start-up.
SpectrumBitmap makeSpectrumBitmap();

}  // namespace quorvel
