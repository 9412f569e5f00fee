// Throughput of the DSP blocks, per block of audio as the engine calls them.
// Part of quorvel_bench (main() in bench_main.cpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/dsp/bpm.h"
#include "platform/audio/dsp/effects.h"
#include "platform/audio/dsp/fft.h"
#include "platform/audio/dsp/resampler.h"
#include "platform/audio/dsp/stretcher.h"

namespace {

using namespace quorvel::audio::dsp;

// Interleaved stereo with the same samples left and right, so the vector holds 2 * frames floats.
// The two sines peak at 0.3 * 1.3 = 0.39 at most, well inside full scale.
std::vector<float> tone(size_t frames) {
  std::vector<float> v(2 * frames);
  for (size_t i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] =
        0.3f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 44100) +
                     0.3 * std::sin(2 * std::numbers::pi * 3100 * double(i) / 44100));
  return v;
}

// Items = output frames; compare items/s with 44100 for the real-time factor.
void BM_StretcherKeyAndTempo(benchmark::State& state) {
  auto st = makeSoundTouchStretcher();
  st->setPitchSemitones(static_cast<float>(state.range(0)));
  st->setTempoPercent(static_cast<float>(state.range(1)));
  const auto in = tone(1024);
  std::vector<float> out(2 * 8192);
  size_t produced = 0;
  for (auto _ : state) {
    // The stretcher keeps its state between iterations, so whatever it can deliver is drained
    // before the next put; otherwise a backlog would grow with the iteration count.
    st->put(in.data(), 1024);
    while (size_t n = st->receive(out.data(), 8192)) produced += n;
  }
  state.SetItemsProcessed(static_cast<int64_t>(produced));
}
BENCHMARK(BM_StretcherKeyAndTempo)->Args({0, 0})->Args({3, 0})->Args({-5, 30})->Args({8, -30});

// The key-change resampler alone at `semitones` (arg); items = output frames.
void BM_ResamplerKey(benchmark::State& state) {
  VariableResampler rs;
  // Twelve semitones double the frequency, so +8 gives a ratio of about 1.587 and -8 about 0.630.
  rs.setRatio(std::pow(2.0, double(state.range(0)) / 12.0));
  const auto in = tone(1024);
  std::vector<float> out(2 * 8192);
  size_t produced = 0;
  for (auto _ : state) {
    rs.put(in.data(), 1024);
    produced += rs.produce(out.data(), 8192);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(produced));
}
BENCHMARK(BM_ResamplerKey)->Arg(2)->Arg(-8)->Arg(8);

// Shared loop for the effects; the caller sets `fx` up first, which keeps that cost out of the
// timing. The block is processed in place and never refilled, so each iteration works on the
// previous one's output.
template <class Fx>
void BM_Effect(benchmark::State& state, Fx& fx) {
  auto block = tone(512);
  for (auto _ : state) {
    fx.process(block.data(), 512);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512);
}

void BM_Reverb(benchmark::State& state) {
  Reverb fx;
  BM_Effect(state, fx);
}
BENCHMARK(BM_Reverb);

void BM_PeakEq7(benchmark::State& state) {
  PeakEq fx;
  const float centres[7] = {80, 200, 1500, 4000, 7500, 10000, 12000};
  // One call per band, 0 to 6; only the index and the centre differ.
  for (int b = 0; b < 7; ++b) fx.setParams({b, 2.5f, 1.0f, centres[b], 3.0f, -1});
  BM_Effect(state, fx);
}
BENCHMARK(BM_PeakEq7);

void BM_Compressor2(benchmark::State& state) {
  Compressor2 fx;
  BM_Effect(state, fx);
}
BENCHMARK(BM_Compressor2);

void BM_Fft2048(benchmark::State& state) {
  Fft2048 fft;
  const auto st = tone(2048);
  std::vector<float> mono(2048), mags(1024);
  // Takes the left sample of each frame; tone() writes both channels alike, so nothing is lost.
  for (size_t i = 0; i < 2048; ++i) mono[i] = st[2 * i];
  for (auto _ : state) {
    fft.magnitudes(mono.data(), mags.data());
    benchmark::DoNotOptimize(mags.data());
  }
}
BENCHMARK(BM_Fft2048);

void BM_DetectBpm30s(benchmark::State& state) {
  std::vector<float> clicks(2 * 44100 * 30, 0.0f);
  // A click every 26460 frames is one each 0.6 s, or 100 BPM, inside the 60 to 180 range passed to
  // detectBpm. Each lasts 400 frames and decays from 0.8 to about 0.015.
  for (size_t t = 0; t < clicks.size() / 2; t += 26460)
    for (size_t i = 0; i < 400 && t + i < clicks.size() / 2; ++i)
      clicks[2 * (t + i)] = clicks[2 * (t + i) + 1] = 0.8f * std::exp(-float(i) / 100.0f);
  for (auto _ : state)
    benchmark::DoNotOptimize(detectBpm(clicks.data(), clicks.size() / 2, 60, 180));
}
BENCHMARK(BM_DetectBpm30s)->Unit(benchmark::kMillisecond);

}  // namespace
