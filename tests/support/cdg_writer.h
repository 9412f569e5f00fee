#pragma once
// CD+G packet streams built packet by packet for tests: one call per graphics instruction,
// empty packets to place the next one at a time, and the stream written as a ".cdg" file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorvel::testing::cdg {

constexpr size_t kPacket = 24;
constexpr int kPerSecond = 300;

// Scroll commands: the picture moves right / down (1) or left / up (2) by a tile.
enum Scroll : uint8_t { kStay = 0, kRight = 1, kLeft = 2, kDown = 1, kUp = 2 };

// A 12 x 6 tile pattern: one row per entry, bit 5 the leftmost pixel.
using Tile = std::array<uint8_t, 12>;
// Eight colours as 0xRGB, four bits a channel.
using Colours = std::array<uint16_t, 8>;

class Writer {
 public:
  // With `noise`, the two top bits of every byte are set, as the other subcode channels
  // leave them on a disc; a decoder must mask them off.
  explicit Writer(bool noise = false) : noise_(noise ? 0xC0 : 0) {}

  Writer& memoryPreset(int colour, int repeat = 0) {
    return graphics(1, {uint8_t(colour), uint8_t(repeat)});
  }
  Writer& borderPreset(int colour) { return graphics(2, {uint8_t(colour)}); }
  Writer& tile(int colour0, int colour1, int row, int column, const Tile& bits) {
    return tileOp(6, colour0, colour1, row, column, bits);
  }
  Writer& tileXor(int colour0, int colour1, int row, int column, const Tile& bits) {
    return tileOp(38, colour0, colour1, row, column, bits);
  }
  Writer& scrollPreset(int colour, int hCmd, int hOffset, int vCmd, int vOffset) {
    return graphics(20,
                    {uint8_t(colour), uint8_t(hCmd << 4 | hOffset), uint8_t(vCmd << 4 | vOffset)});
  }
  Writer& scrollCopy(int hCmd, int hOffset, int vCmd, int vOffset) {
    return graphics(24, {0, uint8_t(hCmd << 4 | hOffset), uint8_t(vCmd << 4 | vOffset)});
  }
  Writer& transparent(int colour) { return graphics(28, {uint8_t(colour)}); }
  Writer& coloursLow(const Colours& rgb12) { return colours(30, rgb12); }
  Writer& coloursHigh(const Colours& rgb12) { return colours(31, rgb12); }

  // Any packet: a command other than graphics (0x09), an instruction no decoder knows.
  Writer& raw(uint8_t command, uint8_t instruction, const std::array<uint8_t, 16>& data = {}) {
    const size_t at = bytes_.size();
    bytes_.resize(at + kPacket, noise_);
    bytes_[at] = uint8_t(command | noise_);
    bytes_[at + 1] = uint8_t(instruction | noise_);
    for (size_t i = 0; i < 16; ++i) bytes_[at + 4 + i] = uint8_t((data[i] & 0x3F) | noise_);
    return *this;
  }
  // Empty packets (all zero, as between the drawing ones on a disc) up to packet `n`.
  Writer& padTo(size_t n) {
    if (packets() < n) bytes_.resize(n * kPacket, 0);
    return *this;
  }
  Writer& padToSeconds(double seconds) { return padTo(size_t(seconds * kPerSecond)); }

  size_t packets() const { return bytes_.size() / kPacket; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

  bool write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    return bool(out.flush());
  }

 private:
  Writer& graphics(uint8_t instruction, std::initializer_list<uint8_t> data) {
    std::array<uint8_t, 16> d{};
    size_t i = 0;
    for (uint8_t b : data) d[i++] = b;
    return raw(0x09, instruction, d);
  }
  Writer& tileOp(uint8_t instruction, int c0, int c1, int row, int column, const Tile& bits) {
    std::array<uint8_t, 16> d{uint8_t(c0), uint8_t(c1), uint8_t(row), uint8_t(column)};
    for (size_t r = 0; r < 12; ++r) d[4 + r] = bits[r];
    return raw(0x09, instruction, d);
  }
  Writer& colours(uint8_t instruction, const Colours& rgb12) {
    std::array<uint8_t, 16> d{};
    for (size_t i = 0; i < 8; ++i) {
      const unsigned r = (rgb12[i] >> 8) & 0xF, g = (rgb12[i] >> 4) & 0xF, b = rgb12[i] & 0xF;
      d[2 * i] = uint8_t(r << 2 | g >> 2);
      d[2 * i + 1] = uint8_t((g & 3) << 4 | b);
    }
    return raw(0x09, instruction, d);
  }

  uint8_t noise_;
  std::vector<uint8_t> bytes_;
};

// A tile of one colour (every bit set draws colour1).
inline constexpr Tile kFull = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                               0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};

}  // namespace quorvel::testing::cdg
