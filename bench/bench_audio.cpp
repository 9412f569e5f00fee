// Audio layer benchmarks: decode + tempo throughput, mixdown of tempo streams, spectrum
// cost, update-thread CPU, and the output latency of the default configuration.
// QUORVEL_BENCH_MP3 names the MP3 to use (bench/bench_audio_soundstretch.sh sets it);
// without it a 3-minute MP3 is made once in /tmp.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"

namespace {

std::string benchMp3() {
  if (const char* env = std::getenv("QUORVEL_BENCH_MP3"); env && *env) return env;
  const std::string path = "/tmp/quorvel_bench_3min.mp3";
  if (std::filesystem::exists(path)) return path;
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!sf) return path;
  std::vector<float> block(4410 * 2);
  uint32_t seed = 1;
  for (int b = 0; b < 1800; ++b) {  // 180 s: a chord with a little noise
    for (size_t i = 0; i < 4410; ++i) {
      const double t = (b * 4410.0 + static_cast<double>(i)) / 44100;
      seed = seed * 1664525u + 1013904223u;
      const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.02;
      const double s = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                       0.1 * std::sin(2 * M_PI * 329.6 * t) + noise;
      block[2 * i] = block[2 * i + 1] = static_cast<float>(s);
    }
    sf_writef_float(sf, block.data(), 4410);
  }
  sf_close(sf);
  return path;
}

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

HSTREAM tempoStream(const std::string& path, float semitones, float percent) {
  const HSTREAM src =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  const HSTREAM t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, semitones);
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, percent);
  return t;
}

// The whole file decoded through a tempo stream at +3 semitones, +10 %, with the file
// decoded ahead on a worker thread (ahead:1, what the player does) or inline (ahead:0).
// x_realtime = seconds of source audio per second of wall time.
void BM_DecodeTempo(benchmark::State& state) {
  const auto path = benchMp3();
  std::vector<float> buf(8192 * 2);
  double audio = 0;
  for (auto _ : state) {
    quorvel::audio::testing::setDecodeAhead(state.range(0) != 0);
    const HSTREAM t = tempoStream(path, 3, 10);
    quorvel::audio::testing::setDecodeAhead(true);
    if (!t) {
      state.SkipWithError("cannot open the benchmark MP3");
      return;
    }
    audio += BASS_ChannelBytes2Seconds(t, BASS_ChannelGetLength(t, BASS_POS_BYTE));
    while (BASS_ChannelGetData(
               t, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4)) != 0xFFFFFFFF) {
    }
    BASS_StreamFree(t);
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeTempo)
    ->ArgName("ahead")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The WAV writer's float to 16-bit conversion: three minutes of a float stream into an
// encoder callback. x_realtime as above.
void BM_WavWriter(benchmark::State& state) {
  // A cheap source: a table of a sine, copied round.
  static std::vector<float> table = [] {
    std::vector<float> t(4096);
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<float>(0.7 * std::sin(2 * M_PI * static_cast<double>(i) / 4096));
    return t;
  }();
  auto tone = [](HSTREAM, void* b, DWORD len, void*) -> DWORD {
    auto* f = static_cast<float*>(b);
    for (DWORD i = 0; i < len / 4; i += 4096)
      std::memcpy(f + i, table.data(), std::min<DWORD>(4096, len / 4 - i) * 4);
    return len;
  };
  auto sink = [](HENCODE, DWORD, const void* b, DWORD len, void*) {
    benchmark::DoNotOptimize(static_cast<const char*>(b)[len - 1]);
  };
  std::vector<float> buf(8192 * 2);
  double audio = 0;
  for (auto _ : state) {
    const HSTREAM h =
        BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, tone, nullptr);
    BASS_Encode_Start(h, nullptr, BASS_ENCODE_PCM, sink, nullptr);
    for (int i = 0; i < 180 * 44100 / 8192; ++i)
      BASS_ChannelGetData(h, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4));
    BASS_StreamFree(h);
    audio += 180.0;
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WavWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

// A package mixdown: three tempo streams in a decoding mixer, read 20000 bytes at a time.
void BM_MixdownThreeTempoStreams(benchmark::State& state) {
  const auto path = benchMp3();
  std::vector<char> buf(20000);
  double audio = 0;
  for (auto _ : state) {
    const HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_MIXER_END);
    HSTREAM tracks[3];
    for (auto& t : tracks) {
      t = tempoStream(path, 0, 0);
      BASS_Mixer_StreamAddChannel(mixer, t, 0);
      BASS_ChannelSetAttribute(t, BASS_ATTRIB_VOL, 0.5f);
    }
    DWORD got;
    QWORD bytes = 0;
    while ((got = BASS_ChannelGetData(mixer, buf.data(), 20000)) != 0xFFFFFFFF && got > 0) {
      bytes += got;
      if (BASS_ChannelIsActive(mixer) != BASS_ACTIVE_PLAYING) break;
    }
    audio += static_cast<double>(bytes) / 4 / 44100;
    BASS_StreamFree(mixer);
    for (auto t : tracks) BASS_StreamFree(t);
  }
  state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixdownThreeTempoStreams)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One spectrum query of a playing channel, as the 25 ms spectrum timer makes it.
void BM_Fft2048GetData(benchmark::State& state) {
  BASS_Init(0, 44100, 0, nullptr, nullptr);
  const HSTREAM h = BASS_StreamCreateFile(0, benchMp3().c_str(), 0, 0, 0);
  BASS_ChannelPlay(h, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<float> fft(1024);
  for (auto _ : state)
    benchmark::DoNotOptimize(BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT2048));
  BASS_Free();
}
BENCHMARK(BM_Fft2048GetData)->Unit(benchmark::kMicrosecond);

// Process CPU while the engine idles, plays a file, and plays a tempo stream (null device).
void BM_UpdateThreadCpu(benchmark::State& state) {
  const auto path = benchMp3();
  for (auto _ : state) {
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    auto measure = [](double seconds) {
      const double c0 = cpuSeconds();
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      return 100.0 * (cpuSeconds() - c0) / seconds;
    };
    state.counters["idle_cpu_pct"] = measure(1.0);
    HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    BASS_ChannelPlay(h, 0);
    state.counters["play_cpu_pct"] = measure(1.0);
    BASS_StreamFree(h);
    const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    h = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_TEMPO_PITCH, 3);
    BASS_ChannelPlay(h, 0);
    state.counters["tempo_play_cpu_pct"] = measure(1.0);
    BASS_Free();
  }
}
BENCHMARK(BM_UpdateThreadCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Output latency of BASS_Init(1): the device's own plus what is rendered ahead of it.
void BM_OutputLatency(benchmark::State& state) {
  for (auto _ : state) {
    BASS_Init(1, 44100, 0, nullptr, nullptr);
    state.counters["real_device"] = quorvel::audio::testing::usingRealOutput() ? 1 : 0;
    state.counters["device_ms"] =
        1000.0 * static_cast<double>(quorvel::audio::testing::outputLatencyFrames()) / 44100;
    state.counters["ahead_ms"] =
        1000.0 * static_cast<double>(quorvel::audio::testing::renderAheadFrames()) / 44100;
    BASS_Free();
  }
}
BENCHMARK(BM_OutputLatency)->Iterations(1);

}  // namespace
