#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/audio/dsp/bpm.h"
#include "platform/audio/dsp/fft.h"
#include "platform/audio/dsp/level.h"
#include "platform/audio/dsp/vocal_remover.h"
#include "signal_util.h"

namespace quorvel::audio::dsp {
namespace {

using namespace testutil;

// ------------------------------------------------------------------ FFT

TEST(Fft2048, SinePeaksInItsBinAtAmplitudeScale) {
  struct Case {
    double bin, amp, peakLo, peakHi;
  };
  // Bin-centred full-scale sine: 1.0; halfway between bins: Hann scalloping, ~0.85.
  const Case cases[] = {{100, 1.0, 0.99, 1.01},
                        {20.5, 1.0, 0.83, 0.87},
                        {500, 0.25, 0.247, 0.253},
                        {1000, 1.0, 0.99, 1.01}};
  Fft2048 fft;
  std::vector<float> in(2048), out(1024);
  for (const Case& c : cases) {
    // The bin is the number of cycles in the 2048-sample window, so 20.5 lies between bins 20 and
    // 21 and either may hold the peak.
    for (int i = 0; i < 2048; ++i)
      in[i] = float(c.amp * std::sin(2 * std::numbers::pi * c.bin * i / 2048));
    fft.magnitudes(in.data(), out.data());
    const int expectBin = int(std::floor(c.bin));
    const int peak = int(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_TRUE(peak == expectBin || peak == int(std::ceil(c.bin))) << c.bin << " -> " << peak;
    EXPECT_GE(out[peak], c.peakLo) << c.bin;
    EXPECT_LE(out[peak], c.peakHi) << c.bin;
    // Far from the tone the Hann sidelobes are far down.
    EXPECT_LT(out[(expectBin + 300) % 1000 + 10], 1e-3 * c.amp) << c.bin;
  }
}

TEST(Fft2048, SilenceAndGarbageInput) {
  Fft2048 fft;
  // The output starts at -1 so that a zero proves the bin was written, not just left alone.
  std::vector<float> in(2048, 0.0f), out(1024, -1.0f);
  fft.magnitudes(in.data(), out.data());
  for (float v : out) ASSERT_EQ(v, 0.0f);
  in[10] = NAN;
  in[11] = INFINITY;
  in[12] = 0.5f;
  fft.magnitudes(in.data(), out.data());
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

// ------------------------------------------------------------------ BPM

// Drum-like clicks: 20 ms decaying noise bursts at `bpm`, their heights taken in turn
// from `accents` (one height: every click the same).
std::vector<float> clickTrack(double bpm, double seconds, std::vector<float> accents = {0.8f}) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const size_t n = size_t(seconds * kFs);
  std::vector<float> v(2 * n, 0.0f);
  const double beat = 60.0 / bpm * kFs;
  size_t count = 0;
  for (double t = 0; t < n; t += beat, ++count) {
    const float height = accents[count % accents.size()];
    for (size_t i = 0; i < 882 && size_t(t) + i < n; ++i) {
      const float s = height * noise(rng) * std::exp(-float(i) / 150.0f);
      v[2 * (size_t(t) + i)] = v[2 * (size_t(t) + i) + 1] = s;
    }
  }
  return v;
}

TEST(Bpm, ClickTracksAreDetected) {
  for (double bpm : {100.0, 120.0, 90.0}) {
    const auto track = clickTrack(bpm, 30.0);
    EXPECT_NEAR(detectBpm(track.data(), track.size() / 2, 60, 180), bpm, 1.0) << bpm;
  }
}

// The octave comes from the beat strength, not from a range: the whole default range is
// searched. (Songs whose eighths beat strongest are in the command-line tempo test.)
TEST(Bpm, TheOctaveOfTheStrongestPulse) {
  const struct {
    const char* name;
    double clicksBpm;
    std::vector<float> accents;
    double want;
  } cases[] = {
      // Quarters at 100, every other one a little louder: 100, not 50.
      {"round", 100.0, {0.8f, 0.5f}, 100.0},
      // Even eighths at 150 are heard as 150 (no slower pulse stands out).
      {"even", 150.0, {0.6f}, 150.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto track = clickTrack(c.clicksBpm, 30.0, c.accents);
    EXPECT_NEAR(detectBpm(track.data(), track.size() / 2, 0, 0), c.want, c.want * 0.01);
  }
}

TEST(Bpm, StreamingMatchesWholeBufferAndSilenceGivesZero) {
  const auto track = clickTrack(120, 20.0);
  BpmDetector d;
  // Twenty seconds are 882000 frames, which is 215 blocks of 4096 and a last one of 1360, so a
  // short final block is covered too.
  for (size_t pos = 0; pos < track.size() / 2; pos += 4096)
    d.put(track.data() + 2 * pos, std::min<size_t>(4096, track.size() / 2 - pos));
  EXPECT_NEAR(d.result(60, 180), 120.0, 1.0);
  // Halved into a low range, doubled into a high one.
  EXPECT_NEAR(d.result(40, 70), 60.0, 0.5);

  std::vector<float> silence(2 * 44100 * 5, 0.0f);
  EXPECT_EQ(detectBpm(silence.data(), silence.size() / 2, 60, 180), 0.0f);
  EXPECT_EQ(detectBpm(nullptr, 0, 60, 180), 0.0f);
}

TEST(Bpm, Folding) {
  struct Case {
    float bpm, lo, hi, want;
  };
  // Doubling and halving bring the tempo into the range: 50 becomes 100, and 400 goes through 200
  // to 100. An empty or reversed range leaves 150 as it is, while zero and NaN give 0.
  const Case cases[] = {{50, 80, 160, 100}, {400, 80, 160, 100},  {100, 80, 160, 100},
                        {150, 0, 0, 150},   {150, 200, 100, 150}, {0, 80, 160, 0},
                        {NAN, 80, 160, 0},  {60, 130, 150, 120}};  // no multiple fits: nearest
  for (const Case& c : cases) EXPECT_FLOAT_EQ(foldBpm(c.bpm, c.lo, c.hi), c.want) << c.bpm;
}

// ------------------------------------------------------------------ level

TEST(Level, PeakWordPerChannel) {
  struct Case {
    float l, r;
    uint32_t word;
  };
  // The low 16 bits hold the left peak and the high 16 the right, with 32768 as full scale: 0.5
  // gives 16384 and -0.25 gives 8192. Louder samples are clamped, and NaN does not count as a
  // peak.
  const Case cases[] = {{0, 0, 0},
                        {1.0f, 0, 32768},
                        {0, -1.0f, 32768u << 16},
                        {0.5f, -0.25f, 16384u | (8192u << 16)},
                        {3.0f, 2.0f, 32768u | (32768u << 16)},
                        {NAN, 0.5f, 16384u << 16}};
  for (const Case& c : cases) {
    const float block[6] = {0.01f, 0.0f, c.l, c.r, 0.0f, 0.0f};  // the peak is not the first frame
    // The first frame's 0.01 on the left is 327.68, rounded to 328. It shows up just where the
    // case's left sample is quieter or NaN; the left half of the word is then zero, so the OR
    // below acts as an addition.
    const uint32_t quiet = std::fabs(c.l) >= 0.01f ? 0u : 328u;  // 0.01 * 32768, left only
    EXPECT_EQ(peakLevelWord(block, 3), c.word | quiet) << c.l << " " << c.r;
  }
  EXPECT_EQ(peakLevelWord(nullptr, 0), 0u);
}

// ------------------------------------------------------------------ vocal remover

TEST(VocalRemover, FramesBecomeHalfTheDifference) {
  struct Case {
    float l, r, out;
  };
  // Both outputs are (right - left) / 2: equal channels cancel to 0, and 0.5 with -0.5 gives -0.5.
  const Case cases[] = {
      {0.3f, 0.3f, 0.0f}, {0.5f, -0.5f, -0.5f}, {-1.0f, 1.0f, 1.0f}, {0.0f, 0.8f, 0.4f}};
  std::vector<float> block;
  for (const Case& c : cases) block.insert(block.end(), {c.l, c.r});
  removeVocals(block.data(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FLOAT_EQ(block[2 * i], cases[i].out) << i;
    EXPECT_FLOAT_EQ(block[2 * i + 1], cases[i].out) << i;
  }
}

TEST(VocalRemover, RawBlockKeepsTrailingPartialFrameAndAnyAlignment) {
  // A block whose length is not a whole number of frames, at an odd address.
  const float frames[3] = {0.5f, -0.5f, 0.25f};
  // The twelve bytes make one whole frame of eight and half a frame of four. They are moved with
  // memcpy because a float must not be accessed through a misaligned pointer.
  unsigned char raw[1 + sizeof frames];
  std::memcpy(raw + 1, frames, sizeof frames);
  removeVocalsBytes(raw + 1, sizeof frames);
  float got[3];
  std::memcpy(got, raw + 1, sizeof got);
  EXPECT_FLOAT_EQ(got[0], -0.5f);
  EXPECT_FLOAT_EQ(got[1], -0.5f);
  EXPECT_FLOAT_EQ(got[2], 0.25f);  // half a frame: untouched
  removeVocalsBytes(nullptr, 64);  // nothing happens
}

}  // namespace
}  // namespace quorvel::audio::dsp
