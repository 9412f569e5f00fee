/*
 * Fills the spectrum palette: a green-to-red ramp in entries 1 to 127, then four ramps of 32
 * entries each, with entry 0 left black.
 */
#include "window/context/meter_bitmap.h"

namespace quorvel {

namespace {
uint8_t byte(int v) {
  return static_cast<uint8_t>(v);
}
}  // namespace

SpectrumBitmap makeSpectrumBitmap() {
  SpectrumBitmap b;
  auto& p = b.Palette;
  // Starts at 1 because 256 would wrap to 0 in a byte; a = 1 gives {2, 254, 0}.
  for (int a = 1; a < 128; ++a) p[a] = {byte(2 * a), byte(256 - 2 * a), 0};
  for (int a = 0; a < 32; ++a) {
    p[128 + a] = {0, 0, byte(8 * a)};
    p[160 + a] = {byte(8 * a), 0, 255};
    p[192 + a] = {255, byte(8 * a), byte(8 * (31 - a))};
    p[224 + a] = {255, 255, byte(8 * a)};
  }
  return b;
}

}  // namespace quorvel
