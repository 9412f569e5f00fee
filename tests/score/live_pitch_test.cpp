// The live tracker on the null input: a tone fed to the input comes out as its pitch, each
// estimate stamped with when its sound reached the input, and silence as no pitch.
#include "score/live_pitch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::score {
namespace {

struct Tone {
  std::atomic<bool> on{true};
  double phase = 0;
};

void fill(float* st, size_t frames, void* user) {
  Tone& t = *static_cast<Tone*>(user);
  for (size_t i = 0; i < frames; ++i) {
    float v = 0;
    if (t.on.load()) {
      t.phase += 2 * std::numbers::pi * 440 / 44100;
      v = float(0.3 * std::sin(t.phase));
    }
    st[2 * i] = st[2 * i + 1] = v;
  }
}

TEST(LivePitch, AToneOnTheInputIsItsPitchStampedWhenItArrivedAndSilenceIsNone) {
  Tone tone;
  audio::testing::useNullInput(true, 1.0, fill, &tone);
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  ASSERT_TRUE(BASS_RecordInit(-1));
  LivePitch live;
  ASSERT_TRUE(live.start());
  std::vector<PitchEstimate> got;
  auto collect = [&](int ms) {
    got.clear();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      live.take(got);
      for (const PitchEstimate& e : got)
        EXPECT_LE(e.time, LivePitch::now()) << "stamped before it could be known";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  collect(600);
  ASSERT_GT(got.size(), 30u) << "at least 50 estimates a second";
  int at440 = 0;
  for (size_t i = 1; i < got.size(); ++i) {
    EXPECT_GT(got[i].time, got[i - 1].time);
    if (got[i].voiced() && std::fabs(got[i].midi() - 69) < 0.1) ++at440;
  }
  EXPECT_GT(at440, int(got.size()) * 8 / 10);
  EXPECT_NEAR(got.back().time, LivePitch::now(), 0.15) << "the newest is recent";

  tone.on = false;
  collect(300);  // what was under way
  collect(300);
  for (const PitchEstimate& e : got) EXPECT_FALSE(e.voiced());
  live.stop();
  BASS_RecordFree();
  BASS_Free();
  audio::testing::useNullInput(false);
}

}  // namespace
}  // namespace quorvel::score
