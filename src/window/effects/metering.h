#pragma once
// The spectrum display and the level window of one main window, made and wired together.
#include <QObject>

#include "window/effects/band_display.h"
#include "window/effects/level_meter.h"

namespace quorvel {

struct AppContext;

struct Metering {
  explicit Metering(AppContext& ctx);
  // tmrSpectrum, the microphone button and the level window's own timer and slider.
  void connectSignals();

  AppContext& ctx;
  SpectrumDisplay spectrum;
  LevelMeter level;
  QObject guard;  // last member, gone first: no signal reaches the objects above after
};

}  // namespace quorvel
