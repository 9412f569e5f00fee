#pragma once
// The CD+G screen: 300 x 216 pixels of 4-bit colour indexes, a 16-colour palette, the
// border colour, the scroll offsets and the transparent colour. No Qt here: the decoder is
// fuzzed on its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvel::cdg {

constexpr int kWidth = 300;   // 50 tiles of 6 pixels
constexpr int kHeight = 216;  // 18 tiles of 12 pixels
constexpr int kTileWidth = 6;
constexpr int kTileHeight = 12;
constexpr size_t kPacketBytes = 24;
constexpr int kPacketsPerSecond = 300;

// Every colour black until a colour table is loaded.
constexpr std::array<uint32_t, 16> kBlackPalette = [] {
  std::array<uint32_t, 16> p{};
  p.fill(0xFF000000u);
  return p;
}();

struct Screen {
  std::array<uint8_t, size_t(kWidth) * kHeight> pixels{};  // colour index 0..15
  std::array<uint32_t, 16> palette = kBlackPalette;        // 0xAARRGGBB, alpha 0xFF
  uint8_t border = 0;                                      // colour index
  int hOffset = 0;                                         // 0..5, from scroll instructions
  int vOffset = 0;                                         // 0..11
  int transparent = -1;                                    // colour index, -1 when none was set

  uint8_t at(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

// Packet index of a time on the audio's own timeline (300 packets a second).
// Not-a-number counts as the start, a time past what size_t holds as its end.
inline size_t packetAt(double seconds) {
  if (!(seconds > 0)) return 0;
  const double packets = seconds * kPacketsPerSecond;
  return packets >= 0x1p63 ? size_t(-1) : size_t(packets);
}

}  // namespace quorvel::cdg
