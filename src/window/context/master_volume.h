#pragma once
// The output master volume that MASTER (Slider1) stands for.
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/slider.h"
#include "window/context/controls.h"

namespace quorvel {

inline float masterVolumeForSlider(double value) {
  return float(10 - value) / 10.0f;
}

// Sets it from the slider as it stands; a library just started is at full volume.
inline void applyMasterVolume(const Controls* c) {
  if (c && c->Slider1) BASS_SetVolume(masterVolumeForSlider(c->Slider1->value()));
}

}  // namespace quorvel
