#include "window/effects/band_display.h"

#include <QPainter>

#include "platform/audio/quorvel_audio.h"
#include "platform/ui/picture_box.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

SpectrumDisplay::SpectrumDisplay(AppContext& ctx) : ctx_(ctx) {}

const QImage& SpectrumDisplay::bitmap() {
  if (bitmap_.isNull()) {
    const SpectrumBitmap& b = ctx_.spectrum;
    // The image's rows over the one buffer: no copy per tick.
    bitmap_ = QImage(image_.Pixels.data(), kSpectrumWidth, kSpectrumHeight, kSpectrumWidth,
                     QImage::Format_Indexed8);
    QList<QRgb> colours(b.ColoursUsed > 0 && b.ColoursUsed <= 256 ? b.ColoursUsed : 256);
    for (qsizetype i = 0; i < colours.size(); ++i) {
      const PaletteEntry& e = b.Palette[size_t(i)];
      colours[i] = qRgb(e.Red, e.Green, e.Blue);
    }
    bitmap_.setColorTable(colours);
  }
  return bitmap_;
}

void SpectrumDisplay::DrawSpectrum() {
  // A failed read (no channel, a channel just freed) leaves the magnitudes at 0.
  fft_.fill(0.0f);
  BASS_ChannelGetData(ctx_.state.PlayChannel.load(), fft_.data(), BASS_DATA_FFT2048);
  drawSpectrumBars(fft_.data(), image_);

  Controls* c = ctx_.controls;
  if (!c) return;
  const QImage& source = bitmap();
  for (ui::PictureBox* box : {c->Picture1, c->Picture5}) {
    if (!box) continue;
    // The rows are stored bottom first: flipped onto the box at (0, 0), one transfer,
    // whatever of the 368 x 140 picture lies beyond the box is clipped.
    QPainter p(&box->image());
    p.setTransform(QTransform(1, 0, 0, -1, 0, kSpectrumHeight));
    p.drawImage(QPoint(0, 0), source);
    p.end();
    box->refresh();
  }
}

}  // namespace quorvel
