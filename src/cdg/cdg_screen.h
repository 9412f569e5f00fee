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

struct Screen {
  std::array<uint8_t, size_t(kWidth) * kHeight> pixels{};  // colour index 0..15
  std::array<uint32_t, 16> palette{};                      // 0xAARRGGBB, alpha 0xFF
  uint8_t border = 0;                                      // colour index
  int hOffset = 0;                                         // 0..5, from scroll instructions
  int vOffset = 0;                                         // 0..11
  int transparent = -1;                                    // colour index, -1 when none was set

  uint8_t at(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

// Packet index of a time on the audio's own timeline (300 packets a second).
inline size_t packetAt(double seconds) {
  return seconds <= 0 ? 0 : size_t(seconds * kPacketsPerSecond);
}

}  // namespace quorvel::cdg
