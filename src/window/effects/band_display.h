#pragma once
// tmrSpectrum: every 25 ms the spectrum of PlayChannel, drawn into Picture1 and Picture5.
#include <QImage>
#include <QList>
#include <array>

#include "effects/band_levels.h"

namespace quorvel {

struct AppContext;

// Puts the paletted picture on `box` as a painter would draw it flipped at (0, 0): box row d
// shows picture row 139 - d, clipped to both. Written pixel by pixel, so a tick converts no
// image (the painter hands such a drawing to its pool of threads, waking them all).
void putSpectrumFlipped(const SpectrumImage& picture, const QList<QRgb>& colours, QImage& box);

class SpectrumDisplay {
 public:
  explicit SpectrumDisplay(AppContext& ctx);

  void DrawSpectrum();

  // The image the last tick drew.
  const SpectrumImage& image() const { return image_; }

 private:
  const QList<QRgb>& colours();

  AppContext& ctx_;
  SpectrumImage image_;
  std::array<float, kFftBins> fft_{};
  // The palette as colours, made at the first drawing (the palette is set up at start-up,
  // after this object is made).
  QList<QRgb> colours_;
  // The keys of the boxes' images right after image_ was put on them: a still picture
  // (silence, a pause) is not put on them again while nobody else drew there.
  std::array<qint64, 2> shownKeys_{};
};

}  // namespace quorvel
