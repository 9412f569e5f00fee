// --key and --tempo in the labels' units become the slider values the window's handlers
// would have; out-of-range and in-between values are refused, naming what is allowed.
#include "cli/key_tempo.h"

#include <gtest/gtest.h>

namespace quorvel::cli {
namespace {

TEST(KeyTempoOptions, LabelUnitsBecomeTheSliderOfTheSongKind) {
  struct Case {
    SongKind kind;
    const char *key, *tempo;  // nullptr: option absent
    double keySlider, tempoSlider;
  } const cases[] = {
      // MIDI: Vscroll1 counts down; SldTempo 0..20, 10 neutral, -5 % per step.
      {SongKind::Midi, nullptr, nullptr, 0, 10},
      {SongKind::Midi, "3", "0", -3, 10},
      {SongKind::Midi, "-3", "50", 3, 0},
      {SongKind::Midi, "+10", "-50", -10, 20},
      {SongKind::Midi, "-10", "15", 10, 7},
      // Audio: SldMp3(0) and SldMp3(1) show their own values.
      {SongKind::Audio, nullptr, nullptr, 0, 0},
      {SongKind::Audio, "-2", "-20", -2, -20},
      {SongKind::Audio, "8", "30", 8, 30},
      // Packages: HscrollTempo and Hstempo, likewise.
      {SongKind::Package, "-8", "-30", -8, -30},
      {SongKind::Package, "2", "10", 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key ? c.key : "-") + " / " + (c.tempo ? c.tempo : "-"));
    const auto opt = [](const char* v) {
      return v ? std::optional<QString>(QString::fromLatin1(v)) : std::nullopt;
    };
    const SliderValues v = slidersForOptions(c.kind, opt(c.key), opt(c.tempo));
    EXPECT_TRUE(v.error.isEmpty()) << v.error.toStdString();
    EXPECT_EQ(v.key, c.keySlider);
    EXPECT_EQ(v.tempo, c.tempoSlider);
  }
}

TEST(KeyTempoOptions, ValuesTheSlidersCannotTakeAreRefusedNamingTheRange) {
  struct Case {
    SongKind kind;
    const char *key, *tempo;
    const char* says;
  } const cases[] = {
      {SongKind::Midi, "11", nullptr, "from -10 to 10, not '11'"},
      {SongKind::Midi, nullptr, "12", "one of -50, -45, ... 45, 50 (percent faster), not '12'"},
      {SongKind::Midi, nullptr, "55", "not '55'"},
      {SongKind::Midi, nullptr, "fast", "not 'fast'"},
      {SongKind::Audio, "9", nullptr, "an audio song is a whole number of semitones from -8 to 8"},
      {SongKind::Audio, "2.5", nullptr, "not '2.5'"},
      {SongKind::Audio, nullptr, "31", "an audio song is a whole percentage from -30 to 30"},
      {SongKind::Package, nullptr, "-31", "a song package is a whole percentage from -30 to 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const auto opt = [](const char* v) {
      return v ? std::optional<QString>(QString::fromLatin1(v)) : std::nullopt;
    };
    const SliderValues v = slidersForOptions(c.kind, opt(c.key), opt(c.tempo));
    EXPECT_TRUE(v.error.contains(QString::fromLatin1(c.says))) << v.error.toStdString();
  }
}

}  // namespace
}  // namespace quorvel::cli
