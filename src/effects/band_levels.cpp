#include "effects/band_levels.h"

#include <cmath>
#include <cstring>

namespace quorvel {

namespace {

// Nearest integer, the even one at exact halves (the default rounding mode).
int roundHalfEven(double v) {
  return int(std::nearbyint(v));
}

std::array<int, kSpectrumBands> makeBandEnds() {
  std::array<int, kSpectrumBands> ends{};
  int b0 = 0;
  for (int x = 0; x < kSpectrumBands; ++x) {
    int b1 = roundHalfEven(std::pow(2.0, x * 10.0 / 27.0));
    if (b1 > kFftBins - 1) b1 = kFftBins - 1;
    if (b1 <= b0) b1 = b0 + 1;
    ends[size_t(x)] = b1;
    b0 = b1;
  }
  return ends;
}

}  // namespace

const std::array<int, kSpectrumBands>& spectrumBandEnds() {
  static const std::array<int, kSpectrumBands> ends = makeBandEnds();
  return ends;
}

int spectrumBarHeight(float sum, int binCount) {
  // The ten added to the width keeps the logarithm well above zero for one-bin bands.
  const double sc = 10.0 + binCount;
  const double v = std::sqrt(double(sum) / std::log10(sc)) * 1.7 * kSpectrumHeight - 4.0;
  if (!(v > 0.0)) return 0;  // NaN and silence alike
  const int y = roundHalfEven(std::min(v, double(kSpectrumHeight)));
  return y;
}

void drawSpectrumBars(const float* fft, SpectrumImage& image) {
  image.Pixels.fill(0);
  int b0 = 0;
  const auto& ends = spectrumBandEnds();
  for (int x = 0; x < kSpectrumBands; ++x) {
    const int b1 = ends[size_t(x)];
    float sum = 0.0f;
    for (int b = b0 + 1; b <= b1; ++b) sum += fft[b];
    const int y = spectrumBarHeight(sum, b1 - b0);
    b0 = b1;
    for (int r = y - 1; r >= 0; --r)
      std::memset(&image.Pixels[size_t(r) * kSpectrumWidth + size_t(kBandPitch * x)], r + 1,
                  kBarWidth);
  }
}

}  // namespace quorvel
