/*
 * Checks the conversion of tempo and key slider positions, and the rounding of halves to even.
 */
#include "midi/midi_adjust.h"

#include <gtest/gtest.h>

namespace quorvel::midi {
namespace {

TEST(MidiAdjust, SliderValuesMapToFactorLabelAndSemitones) {
  // The label is the change in speed, 1 / factor - 1: a factor of 20 / 17 gives 0.85, so -15%.
  struct Case {
    double tempoSlider;
    float factor;
    const char* label;
  } cases[] = {
      {0, 2.0f / 3, "50%"}, {10, 1.0f, "0%"}, {20, 2.0f, "-50%"}, {13, 20.0f / 17, "-15%"}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(tempoFactorForSlider(c.tempoSlider), c.factor) << c.tempoSlider;
    EXPECT_EQ(tempoLabelForSlider(c.tempoSlider), c.label) << c.tempoSlider;
  }
  EXPECT_EQ(semitonesForKeySlider(-10), 10);
  EXPECT_EQ(semitonesForKeySlider(3), -3);
  EXPECT_EQ(semitonesForKeySlider(0), 0);
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(3.5), 4);
}

}  // namespace
}  // namespace quorvel::midi
