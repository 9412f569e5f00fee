/*
 * Each tick reads the FFT of the playing channel, has drawSpectrumBars turn it into a paletted
 * picture and copies that picture into two boxes. DrawSpectrum drives this path, colours()
 * supplies the palette and putSpectrumFlipped does the copying. image_ and shownKeys_ carry over
 * from tick to tick, which lets a box that is still up to date be skipped.
 */
#include "window/effects/band_display.h"

#include <algorithm>
#include <utility>

#include "platform/audio/quorvel_audio.h"
#include "platform/ui/picture_box.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

void putSpectrumFlipped(const SpectrumImage& picture, const QList<QRgb>& colours, QImage& box) {
  // The loop below writes one 32-bit QRgb per pixel, so a box of another depth is left as it is.
  if (box.format() != QImage::Format_RGB32 && box.format() != QImage::Format_ARGB32 &&
      box.format() != QImage::Format_ARGB32_Premultiplied)
    return;
  const int rows = std::min(box.height(), kSpectrumHeight);
  const int columns = std::min(box.width(), kSpectrumWidth);
  const qsizetype known = colours.size();
  for (int d = 0; d < rows; ++d) {
    const uint8_t* from = &picture.Pixels[size_t(kSpectrumHeight - 1 - d) * kSpectrumWidth];
    auto* to = reinterpret_cast<QRgb*>(box.scanLine(d));
    // An index past the palette draws black, as the painter's conversion does.
    for (int x = 0; x < columns; ++x) to[x] = from[x] < known ? colours[from[x]] : 0xff000000;
  }
}

SpectrumDisplay::SpectrumDisplay(AppContext& ctx) : ctx_(ctx) {}

const QList<QRgb>& SpectrumDisplay::colours() {
  if (colours_.isEmpty()) {
    const SpectrumBitmap& b = ctx_.spectrum;
    // A ColoursUsed of 16 gives 16 colours; 0, a negative number or one above 256 gives the full
    // 256.
    colours_.resize(b.ColoursUsed > 0 && b.ColoursUsed <= 256 ? b.ColoursUsed : 256);
    for (qsizetype i = 0; i < colours_.size(); ++i) {
      const PaletteEntry& e = b.Palette[size_t(i)];
      colours_[i] = qRgb(e.Red, e.Green, e.Blue);
    }
  }
  return colours_;
}

void SpectrumDisplay::DrawSpectrum() {
  // A failed read (no channel, a channel just freed) leaves the magnitudes at 0.
  fft_.fill(0.0f);
  BASS_ChannelGetData(ctx_.state.PlayChannel.load(), fft_.data(), BASS_DATA_FFT2048);
  // Copied first, because the bars are drawn into image_ in place.
  const SpectrumImage before = image_;
  drawSpectrumBars(fft_.data(), image_);
  const bool same = before.Pixels == image_.Pixels;

  Controls* c = ctx_.controls;
  if (!c) return;
  const std::array<ui::PictureBox*, 2> boxes{c->Picture1, c->Picture5};
  for (size_t i = 0; i < boxes.size(); ++i) {
    ui::PictureBox* box = boxes[i];
    if (!box || (same && std::as_const(*box).image().cacheKey() == shownKeys_[i])) continue;
    putSpectrumFlipped(image_, colours(), box->image());
    // Taken after the drawing, since writing to a QImage changes its key.
    shownKeys_[i] = std::as_const(*box).image().cacheKey();
    box->refresh();
  }
}

}  // namespace quorvel
