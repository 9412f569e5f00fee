// What the effects do to real sound: tones through the audio layer's DECODE streams, with
// the effects switched and set by the window's own handlers, measured at the output.
#include <QCheckBox>

#include "effects_streams.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "window/context/controls.h"
#include "window/effects/voice_effects.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

class EffectsSound : public WindowFixture {
 protected:
  void SetUp() override { start(); }
  Controls& c() { return controls(); }

  // The level of `stream` after the effects have settled, relative to `amplitude`, in dB.
  static double gainDb(const ToneStream& stream, double amplitude) {
    stream.pull(0.5);
    return peakDb(stream.pull(0.5), 0) - ampDb(amplitude);
  }
};

TEST_F(EffectsSound, EachEqualiserBandLiftsOrCutsItsCentreByItsSlider) {
  const struct {
    double hz;
    int slider;
  } bands[] = {{80, -8}, {200, 6}, {1500, -10}, {4000, 10}, {7500, -5}, {10000, 3}, {12000, -7}};
  for (int b = 0; b < 7; ++b) {
    SCOPED_TRACE(bands[b].hz);
    ToneStream voice(Tone{bands[b].hz, 0.2, bands[b].hz, 0.2});
    state().Tracks.TrackStreams[1] = voice.handle();
    c().SldEq[b]->setValue(bands[b].slider);
    c().Chkequalizer->click();
    ASSERT_TRUE(state().EqOn);
    EXPECT_NEAR(gainDb(voice, 0.2), -bands[b].slider, 0.5);
    c().Chkequalizer->click();
    c().SldEq[b]->setValue(0);
  }
}

TEST_F(EffectsSound, CompressorStaticCurveAtThresholdMinus15AndRatio3) {
  c().Sldphaser[1]->setValue(2);  // +2 dB after the compression
  for (const double inDb : {-30.0, -20.0, -15.0, -9.0, -3.0, 0.0}) {
    SCOPED_TRACE(inDb);
    const double amp = std::pow(10.0, inDb / 20.0);
    ToneStream song(Tone{1000, amp, 1000, amp});
    state().PlayChannel = song.handle();
    c().Chkphaser->setChecked(true);
    const double outDb = inDb <= -15.0 ? inDb : -15.0 + (inDb + 15.0) / 3.0;
    EXPECT_NEAR(gainDb(song, 1.0), outDb + 2.0, 0.5);
    c().Chkphaser->setChecked(false);
    c().Sldphaser[1]->setValue(2);
  }
}

TEST_F(EffectsSound, VocalRemoverCancelsACentredToneAndKeepsHalfOfOneSide) {
  const struct {
    Tone tone;
    double outAmp;  // in both channels; 0 for cancelled
  } cases[] = {{{440, 0.5, 440, 0.5}, 0.0}, {{440, 0.5, 440, 0.0}, 0.25}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.outAmp);
    ToneStream song(k.tone);
    state().PlayChannel = song.handle();
    c().Chkrem->setChecked(true);
    const std::vector<float> out = song.pull(1.0);
    for (const int side : {0, 1}) {
      if (k.outAmp == 0.0)
        EXPECT_LE(peakDb(out, side), ampDb(0.5) - 60.0) << "side " << side;
      else
        EXPECT_NEAR(peakDb(out, side), ampDb(k.outAmp), 0.05) << "side " << side;
    }
    c().Chkrem->setChecked(false);
  }
}

TEST_F(EffectsSound, BassBoostLiftsTheBassBySlider3AndLeavesTheTreble) {
  c().Slider3[0]->setValue(6);
  c().Chklow->setChecked(true);
  const struct { double hz, gainDb; } cases[] = {{100, 6.0}, {5000, 0.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.hz);
    ToneStream song(Tone{k.hz, 0.2, k.hz, 0.2});
    state().PlayChannel = song.handle();
    app->effects().applyBassBoost();  // as the audio play button does on its new channel
    EXPECT_NEAR(gainDb(song, 0.2), k.gainDb, 0.5);
  }
  c().Chklow->setChecked(false);
}

}  // namespace
}  // namespace quorvel::testing
