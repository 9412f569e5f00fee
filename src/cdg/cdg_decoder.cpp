// The CD+G graphics instructions on the 300 x 216 colour-index memory.
#include "cdg/cdg_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel::cdg {
namespace {

constexpr uint8_t kGraphicsCommand = 0x09;
constexpr int kDataOffset = 4;
constexpr int kColumns = kWidth / kTileWidth;  // 50
constexpr int kRows = kHeight / kTileHeight;   // 18
constexpr int kBorderX = 6, kBorderY = 12;     // the frame around what a TV shows
constexpr int kMaxHOffset = kTileWidth - 1;    // 5
constexpr int kMaxVOffset = kTileHeight - 1;   // 11

enum Instruction : uint8_t {
  kMemoryPreset = 1,
  kBorderPreset = 2,
  kTileNormal = 6,
  kScrollPreset = 20,
  kScrollCopy = 24,
  kTransparent = 28,
  kColoursLow = 30,
  kColoursHigh = 31,
  kTileXor = 38,
};

// Scroll command of a packet: 1 moves the picture right (down), 2 left (up).
enum Scroll { kNone = 0, kForward = 1, kBack = 2 };

uint8_t* row(Screen& s, int y) {
  return s.pixels.data() + size_t(y) * kWidth;
}

void memoryPreset(Screen& s, const uint8_t* d) {
  // The repeat count (d[1]) only guards against lost packets: every copy draws the same.
  std::memset(s.pixels.data(), d[0] & 0x0F, s.pixels.size());
}

void borderPreset(Screen& s, const uint8_t* d) {
  const uint8_t c = d[0] & 0x0F;
  s.border = c;
  // The frame's memory too, so a later scroll brings the border colour in, as on a disc.
  std::memset(row(s, 0), c, size_t(kWidth) * kBorderY);
  std::memset(row(s, kHeight - kBorderY), c, size_t(kWidth) * kBorderY);
  for (int y = kBorderY; y < kHeight - kBorderY; ++y) {
    std::memset(row(s, y), c, kBorderX);
    std::memset(row(s, y) + kWidth - kBorderX, c, kBorderX);
  }
}

void tile(Screen& s, const uint8_t* d, bool exclusiveOr) {
  const uint8_t c0 = d[0] & 0x0F, c1 = d[1] & 0x0F;
  const int tileRow = d[2] & 0x1F, tileColumn = d[3] & 0x3F;
  if (tileRow >= kRows || tileColumn >= kColumns) return;
  const int x0 = tileColumn * kTileWidth, y0 = tileRow * kTileHeight;
  for (int r = 0; r < kTileHeight; ++r) {
    const uint8_t bits = d[4 + r];
    uint8_t* p = row(s, y0 + r) + x0;
    for (int b = 0; b < kTileWidth; ++b) {
      const uint8_t c = (bits >> (kTileWidth - 1 - b)) & 1 ? c1 : c0;
      p[b] = exclusiveOr ? uint8_t((p[b] ^ c) & 0x0F) : c;
    }
  }
}

void loadColours(Screen& s, const uint8_t* d, int first) {
  for (int i = 0; i < 8; ++i) {
    const uint8_t hi = d[2 * i] & 0x3F, lo = d[2 * i + 1] & 0x3F;
    const uint32_t r = (hi >> 2) & 0x0F;
    const uint32_t g = ((hi & 0x03) << 2) | (lo >> 4);
    const uint32_t b = lo & 0x0F;
    // 4 bits to 8: 0x0 -> 0x00, 0xF -> 0xFF.
    s.palette[size_t(first + i)] = 0xFF000000u | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
  }
}

// Moves the whole memory by a tile step; the strip that opens is filled with `fill`, or
// with what left at the other side when `fill` is negative.
void scroll(Screen& s, const uint8_t* d, bool copy) {
  const uint8_t hs = d[1] & 0x3F, vs = d[2] & 0x3F;
  const int hCmd = (hs >> 4) & 0x03, vCmd = (vs >> 4) & 0x03;
  // Offsets beyond a tile (6 and 7, 12 to 15) are not meaningful; they stop at the last.
  s.hOffset = std::min(hs & 0x07, kMaxHOffset);
  s.vOffset = std::min(vs & 0x0F, kMaxVOffset);
  const uint8_t fill = d[0] & 0x0F;

  if (hCmd == kForward || hCmd == kBack) {
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* p = row(s, y);
      uint8_t strip[kTileWidth];
      if (hCmd == kForward) {  // right: the right-hand strip leaves, the left one opens
        std::memcpy(strip, p + kWidth - kTileWidth, kTileWidth);
        std::memmove(p + kTileWidth, p, kWidth - kTileWidth);
        if (copy)
          std::memcpy(p, strip, kTileWidth);
        else
          std::memset(p, fill, kTileWidth);
      } else {  // left
        std::memcpy(strip, p, kTileWidth);
        std::memmove(p, p + kTileWidth, kWidth - kTileWidth);
        if (copy)
          std::memcpy(p + kWidth - kTileWidth, strip, kTileWidth);
        else
          std::memset(p + kWidth - kTileWidth, fill, kTileWidth);
      }
    }
  }
  if (vCmd == kForward || vCmd == kBack) {
    constexpr size_t band = size_t(kWidth) * kTileHeight;
    constexpr size_t rest = size_t(kWidth) * kHeight - band;
    uint8_t strip[band];
    uint8_t* p = s.pixels.data();
    if (vCmd == kForward) {  // down
      std::memcpy(strip, p + rest, band);
      std::memmove(p + band, p, rest);
      if (copy)
        std::memcpy(p, strip, band);
      else
        std::memset(p, fill, band);
    } else {  // up
      std::memcpy(strip, p, band);
      std::memmove(p, p + band, rest);
      if (copy)
        std::memcpy(p + rest, strip, band);
      else
        std::memset(p + rest, fill, band);
    }
  }
}

}  // namespace

Decoder::Decoder(std::vector<uint8_t> file) : data_(std::move(file)) {}

bool Decoder::apply(Screen& screen, const uint8_t* packet) {
  if ((packet[0] & 0x3F) != kGraphicsCommand) return false;
  // Data bytes carry six bits; the top two belong to other subcode channels.
  uint8_t d[16];
  for (int i = 0; i < 16; ++i) d[i] = packet[kDataOffset + i] & 0x3F;
  switch (packet[1] & 0x3F) {
    case kMemoryPreset:
      memoryPreset(screen, d);
      return true;
    case kBorderPreset:
      borderPreset(screen, d);
      return true;
    case kTileNormal:
      tile(screen, d, false);
      return true;
    case kTileXor:
      tile(screen, d, true);
      return true;
    case kScrollPreset:
      scroll(screen, d, false);
      return true;
    case kScrollCopy:
      scroll(screen, d, true);
      return true;
    case kTransparent:
      screen.transparent = d[0] & 0x0F;
      return true;
    case kColoursLow:
      loadColours(screen, d, 0);
      return true;
    case kColoursHigh:
      loadColours(screen, d, 8);
      return true;
    default:
      return false;
  }
}

void Decoder::reset() {
  screen_ = Screen{};
  next_ = 0;
  ++generation_;
}

void Decoder::seekToPacket(size_t packets) {
  packets = std::min(packets, packetCount());
  if (packets < next_) reset();
  bool changed = false;
  const uint8_t* p = data_.data() + next_ * kPacketBytes;
  for (; next_ < packets; ++next_, p += kPacketBytes) changed |= apply(screen_, p);
  if (changed) ++generation_;
}

std::vector<uint32_t> toArgb(const Screen& screen, bool withTransparency) {
  // The fine offsets move the shown window into the memory: the pixel shown at (x, y) inside
  // the frame is the memory's (x + hOffset, y + vOffset), so content slides left and up as an
  // offset grows, towards the next coarse scroll. The window stays inside the memory (294 + 5
  // < 300, 204 + 11 < 216), so nothing wraps. The frame itself shows the border colour.
  std::array<uint32_t, 16> colours = screen.palette;
  for (uint32_t& c : colours) c |= 0xFF000000u;
  if (withTransparency && screen.transparent >= 0 && screen.transparent < 16)
    colours[size_t(screen.transparent)] &= 0x00FFFFFFu;
  const int dx = std::clamp(screen.hOffset, 0, kMaxHOffset);
  const int dy = std::clamp(screen.vOffset, 0, kMaxVOffset);
  const uint32_t frame = colours[screen.border & 0x0F];

  std::vector<uint32_t> out(size_t(kWidth) * kHeight, frame);
  for (int y = kBorderY; y < kHeight - kBorderY; ++y) {
    const uint8_t* src = screen.pixels.data() + size_t(y + dy) * kWidth + dx;
    uint32_t* dst = out.data() + size_t(y) * kWidth;
    for (int x = kBorderX; x < kWidth - kBorderX; ++x) dst[x] = colours[src[x] & 0x0F];
  }
  return out;
}

}  // namespace quorvel::cdg
