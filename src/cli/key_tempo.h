#pragma once
// --key and --tempo in the units the window's labels show, the same for every song kind:
// semitones up and percent faster (negative: down, slower). They become the values of the
// song kind's own sliders, which the shared song code then applies as the handlers do.
#include <QString>
#include <optional>

#include "model/song_kind.h"

namespace quorvel::cli {

struct SliderValues {
  double key = 0;     // Vscroll1 (counts down), SldMp3(0) or HscrollTempo
  double tempo = 0;   // SldTempo (10 neutral), SldMp3(1) or Hstempo
  int semitones = 0;  // the options as given: semitones up, percent faster
  int percent = 0;
  QString error;  // why an option value was refused; empty when both are taken
};

// The sliders for the options given; an absent option leaves its slider neutral.
SliderValues slidersForOptions(SongKind kind, const std::optional<QString>& key,
                               const std::optional<QString>& tempo);

}  // namespace quorvel::cli
