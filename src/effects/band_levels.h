#pragma once
// The spectrum display's picture: 28 logarithmic bands of a 2048-sample FFT drawn as bars
// into an 8-bit paletted image, rows stored bottom row first. No window here.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvel {

inline constexpr int kSpectrumWidth = 368;
inline constexpr int kSpectrumHeight = 140;
inline constexpr int kSpectrumBands = 28;
inline constexpr int kFftBins = 1024;
inline constexpr int kBandPitch = 13;  // pixels from one bar to the next
inline constexpr int kBarWidth = 11;

// One byte per pixel, a palette index; the byte at row y, column x is at y * 368 + x, row 0
// being the bottom. One row more than the picture, as the bitmap it is drawn from has.
struct SpectrumImage {
  // Aligned for the image view drawn from it.
  alignas(16) std::array<uint8_t, std::size_t(kSpectrumWidth) * (kSpectrumHeight + 1)> Pixels{};

  uint8_t at(int row, int column) const {
    return Pixels[std::size_t(row) * kSpectrumWidth + column];
  }
};

// The last FFT bin of each band. The bins are taken in order: band x sums the bins after
// the previous band's last one up to its own, and every band has at least one.
const std::array<int, kSpectrumBands>& spectrumBandEnds();

// The height in rows (0 to 140) of a bar whose bins sum to `sum` over a band `binCount` bins
// wide.
int spectrumBarHeight(float sum, int binCount);

// Clears the image and draws one bar per band from the FFT magnitudes fft[0..1023]. Row r
// of a bar holds palette index r + 1, so the colour shades with the height.
void drawSpectrumBars(const float* fft, SpectrumImage& image);

}  // namespace quorvel
