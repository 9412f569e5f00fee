// The CD+G decoder over arbitrary bytes: decoded to the end, sought back to the middle and
// shown, with the screen's own rules checked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cdg/cdg_decoder.h"

namespace {

void check(const quorvel::cdg::Screen& s) {
  for (uint8_t p : s.pixels)
    if (p > 15) __builtin_trap();
  if (s.border > 15 || s.hOffset < 0 || s.hOffset > 5 || s.vOffset < 0 || s.vOffset > 11 ||
      s.transparent < -1 || s.transparent > 15)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel::cdg;
  const std::vector<uint8_t> bytes(data, data + size);
  Decoder d(bytes);
  d.seekToPacket(d.packetCount());
  if (d.position() != size / kPacketBytes) __builtin_trap();
  check(d.screen());
  const size_t middle = d.packetCount() / 2;
  d.seekToPacket(middle);
  check(d.screen());
  // Going back must give what a straight decode to the same place gives.
  Decoder straight(bytes);
  straight.seekToPacket(middle);
  if (straight.screen().pixels != d.screen().pixels ||
      straight.screen().palette != d.screen().palette)
    __builtin_trap();
  const std::vector<uint32_t> argb = toArgb(d.screen(), size % 2 == 1);
  if (argb.size() != size_t(kWidth) * kHeight) __builtin_trap();
  return 0;
}
