#pragma once
// Decodes the CD+G subcode stream of a ".cdg" file into a Screen. Packets are 24 bytes;
// only the TV-graphics command (0x09) is drawn, other commands and unknown instructions are
// skipped. A trailing partial packet is ignored. Never reads outside the bytes it holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cdg/cdg_screen.h"

namespace quorvel::cdg {

class Decoder {
 public:
  Decoder() = default;
  explicit Decoder(std::vector<uint8_t> file);

  size_t packetCount() const { return data_.size() / kPacketBytes; }
  double durationSeconds() const { return double(packetCount()) / kPacketsPerSecond; }

  // Brings the screen to the state after `packets` packets (clamped to the file). Forward
  // moves decode on from where the screen is; a move back starts again from the top.
  void seekToPacket(size_t packets);
  void seekToSeconds(double seconds) { seekToPacket(packetAt(seconds)); }
  // Back to the screen before the first packet (all colour 0, black palette).
  void reset();

  size_t position() const { return next_; }
  const Screen& screen() const { return screen_; }
  // Counts screen changes, so a display can tell whether to redraw.
  uint64_t generation() const { return generation_; }

  // Decodes one packet of kPacketBytes into `screen` (exposed for tests and the fuzzer).
  // True when it was a graphics instruction this decoder draws.
  static bool apply(Screen& screen, const uint8_t* packet);

 private:
  std::vector<uint8_t> data_;
  Screen screen_;
  size_t next_ = 0;
  uint64_t generation_ = 0;
};

// The screen as 0xAARRGGBB pixels, kWidth x kHeight, row by row, as a player shows it: the
// scroll offsets applied and the border drawn in the border colour; the transparent colour
// gets alpha 0 when `withTransparency`.
std::vector<uint32_t> toArgb(const Screen& screen, bool withTransparency = false);

}  // namespace quorvel::cdg
