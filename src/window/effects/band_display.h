#pragma once
// tmrSpectrum: every 25 ms the spectrum of PlayChannel, drawn into Picture1 and Picture5.
#include <QImage>
#include <array>

#include "effects/band_levels.h"

namespace quorvel {

struct AppContext;

class SpectrumDisplay {
 public:
  explicit SpectrumDisplay(AppContext& ctx);

  void DrawSpectrum();

  // The image the last tick drew.
  const SpectrumImage& image() const { return image_; }

 private:
  const QImage& bitmap();

  AppContext& ctx_;
  SpectrumImage image_;
  std::array<float, kFftBins> fft_{};
  // A view of image_ with the palette, made at the first drawing (the palette is set up at
  // start-up, after this object is made).
  QImage bitmap_;
};

}  // namespace quorvel
