/*
 * Builds the 44 header bytes of a PCM WAV file and rewrites its two size fields in place, storing
 * each number lowest byte first.
 */
#include "record/wav_header.h"

#include <cstring>

namespace quorvel::record {
namespace {
// Writes the low n bytes of v: 44100 (0xAC44) with n = 4 becomes 44 AC 00 00.
void le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

std::array<uint8_t, kWavHeaderBytes> pcmWavHeader(const PcmFormat& f, uint32_t riffSize,
                                                  uint32_t dataSize) {
  std::array<uint8_t, kWavHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  le(&h[4], riffSize, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  le(&h[16], 16, 4);
  le(&h[20], 1, 2);
  le(&h[22], f.channels, 2);
  le(&h[24], f.sampleRate, 4);
  le(&h[28], f.bytesPerSecond(), 4);
  le(&h[32], f.blockAlign(), 2);
  le(&h[34], f.bits, 2);
  std::memcpy(&h[36], "data", 4);
  le(&h[40], dataSize, 4);
  return h;
}

void setWavSizes(uint8_t* image, uint32_t riffSize, uint32_t dataSize) {
  // Offsets 4 and 40 must match pcmWavHeader.
  le(image + 4, riffSize, 4);
  le(image + 40, dataSize, 4);
}

uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace quorvel::record
