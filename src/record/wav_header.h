#pragma once
// The 44-byte RIFF header of the PCM WAV files the recorder and the mixdowns write.
#include <array>
#include <cstdint>

namespace quorvel::record {

inline constexpr int kWavHeaderBytes = 44;

struct PcmFormat {
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bits = 16;
  uint16_t blockAlign() const { return uint16_t(channels * bits / 8); }
  uint32_t bytesPerSecond() const { return sampleRate * blockAlign(); }
};

// "RIFF" size "WAVE" "fmt " 16, PCM, channels, rate, bytes per second, block align, bits,
// "data" size; all little-endian.
std::array<uint8_t, kWavHeaderBytes> pcmWavHeader(const PcmFormat& format, uint32_t riffSize,
                                                  uint32_t dataSize);

// Writes the two sizes of an image that holds `length` bytes, header included.
void setWavSizes(uint8_t* image, uint32_t riffSize, uint32_t dataSize);

uint32_t readLe32(const uint8_t* p);

}  // namespace quorvel::record
