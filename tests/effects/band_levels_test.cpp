// The spectrum display: the FFT bins each of the 28 bands sums, the height a band's sum
// gives, and the picture a known sine draws into the two spectrum boxes.
#include "effects/band_levels.h"

#include <QTimer>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"
#include "song_files.h"
#include "window/effects/metering.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

TEST(SpectrumBands, EveryBandHasAtLeastOneBinAndTheLastEndsBelowNyquist) {
  const std::array<int, kSpectrumBands> expected = {
      1,  2,  3,  4,  5,   6,   7,   8,   9,   10,  13,  17,  22,  28,
      36, 47, 61, 79, 102, 131, 170, 219, 284, 367, 474, 613, 792, 1023};
  EXPECT_EQ(spectrumBandEnds(), expected);
}

TEST(SpectrumBands, BarHeightFromTheSumOfABand) {
  struct Case {
    float sum;
    int bins;
    int height;
  };
  // sqrt(sum / log10(10 + bins)) * 1.7 * 140 - 4, to the nearest row, at most 140.
  for (const Case& k : {Case{0.0f, 1, 0}, Case{1e-4f, 1, 0}, Case{0.25f, 1, 113},
                        Case{0.05f, 23, 39}, Case{10.0f, 1, 140}, Case{NAN, 5, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.sum << " over " << k.bins);
    EXPECT_EQ(spectrumBarHeight(k.sum, k.bins), k.height);
  }
}

class SpectrumPicture : public WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
  SpectrumDisplay& spectrum() { return app->metering().spectrum; }
  QRgb palette(int index) {
    const PaletteEntry& e = ctx().spectrum.Palette[size_t(index)];
    return qRgb(e.Red, e.Green, e.Blue);
  }
};

// A sine centred on bin 100 (2153.3 Hz) puts its amplitude a in that bin and a / 2 in each
// neighbour, all inside band 18 (bins 80 to 102, 23 wide): sum 2a. This a gives
// sqrt(2a / log10(33)) * 238 - 4 = 100 rows.
TEST_F(SpectrumPicture, ASineDrawsOneBarOfItsBandBottomUpIntoBothBoxes) {
  const double a = std::log10(33.0) / 2 * std::pow(104.0 / 238.0, 2);
  const double hz = 100 * 44100.0 / 2048;
  const QString wav = path("sine.wav");
  writeWav(wav, 1.0, [&](int64_t i, int) {
    return float(a * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0));
  });
  const HSTREAM ch = BASS_StreamCreateFile(FALSE, wav.toUtf8().constData(), 0, 0,
                                           BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(ch, 0u);
  state().PlayChannel = ch;
  spectrum().DrawSpectrum();

  const SpectrumImage& img = spectrum().image();
  const int left = 13 * 18;
  for (int x = 0; x < kSpectrumWidth; ++x) {
    const bool inBar = x >= left && x < left + 11;
    ASSERT_EQ(img.at(0, x) != 0, inBar) << "column " << x;
  }
  for (int r : {0, 50, 99}) EXPECT_EQ(img.at(r, left + 5), r + 1) << "row " << r;
  EXPECT_EQ(img.at(100, left + 5), 0);

  // The picture's top row at the top of each box: row r shows at y = 139 - r, and the
  // boxes, 109 pixels high, clip the lowest 31 rows.
  for (ui::PictureBox* box : {controls().Picture1, controls().Picture5}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QImage& shown = box->image();
    ASSERT_EQ(shown.height(), 109);
    EXPECT_EQ(shown.pixel(left + 5, 139 - 99), palette(100));
    EXPECT_EQ(shown.pixel(left + 5, 139 - 60), palette(61));
    EXPECT_EQ(shown.pixel(left + 5, 108), palette(32));
    EXPECT_EQ(shown.pixel(left + 5, 139 - 100), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(left + 11, 80), qRgb(0, 0, 0)) << "the gap between bars";
  }

  // Without a channel the read fails and the picture is empty again.
  BASS_StreamFree(ch);
  state().PlayChannel = 0;
  spectrum().DrawSpectrum();
  EXPECT_EQ(controls().Picture1->image().pixel(left + 5, 80), qRgb(0, 0, 0));
  // A still picture is not put on the boxes again: silence does not repaint them.
  const qint64 shown = std::as_const(*controls().Picture5).image().cacheKey();
  spectrum().DrawSpectrum();
  EXPECT_EQ(std::as_const(*controls().Picture5).image().cacheKey(), shown);
}

TEST_F(SpectrumPicture, BarsRiseWhileAnAudioSongPlaysAndStayAfterStop) {
  const QString song = path("tone.wav");
  writeWav(song, 4.0, [](int64_t i, int) {
    return float(0.5 * std::sin(2 * std::numbers::pi * 300.0 * double(i) / 44100.0));
  });
  dialogs.chooseFile(song);
  app->karaoke().loading.CmdCarica_Click();
  controls().CmdPlw->click();
  ASSERT_TRUE(controls().tmrSpectrum->isActive());
  const auto lit = [&] {
    const QImage& p = controls().Picture1->image();
    int n = 0;
    for (int x = 0; x < p.width(); ++x) n += p.pixel(x, p.height() - 1) != qRgb(0, 0, 0);
    return n;
  };
  ASSERT_TRUE(runEventsUntil([&] { return lit() > 0; }, 3000)) << "no bar in Picture1";
  controls().CmdStw->click();
  EXPECT_FALSE(controls().tmrSpectrum->isActive());
  const int left = lit();
  runEventsFor(100);
  EXPECT_EQ(lit(), left) << "the last picture stays after Stop";
}

}  // namespace
}  // namespace quorvel::testing
