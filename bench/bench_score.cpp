// The pitch tracker live and offline: CPU per second of voice, and a 4-minute voice track
// read and analysed as a package's is at load.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/quorvel_audio.h"
#include "score/pitch_tracker.h"
#include "score/voice_file.h"

namespace {

using namespace quorvel::score;

// A sung-like voice walking a scale, a note every half second with a 5 Hz vibrato, and
// half a second of silence every 4 seconds.
std::vector<float> madeVoice(double seconds) {
  std::vector<float> out(size_t(seconds * 44100));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / 44100;
    const double note =
        57 + std::fmod(std::floor(t * 2), 12) + 0.3 * std::sin(10 * std::numbers::pi * t);
    phase += 2 * std::numbers::pi * 440 * std::pow(2.0, (note - 69) / 12) / 44100;
    if (std::fmod(t, 4.0) > 3.5) continue;
    out[i] = float(0.2 * std::sin(phase) + 0.1 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase));
  }
  return out;
}

// 16-bit stereo WAV at 44.1 kHz.
void writeVoiceWav(const QString& path, double seconds) {
  auto le = [](QByteArray& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.append(char(v >> (8 * i)));
  };
  const std::vector<float> voice = madeVoice(seconds);
  const auto frames = uint32_t(voice.size());
  QByteArray w("RIFF");
  le(w, 36 + frames * 4, 4);
  w.append("WAVEfmt ");
  for (const auto& [v, n] :
       {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {44100u, 4}, {176400u, 4}, {4u, 2}, {16u, 2}})
    le(w, v, n);
  w.append("data");
  le(w, frames * 4, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = uint16_t(int16_t(std::lround(voice[i] * 32767)));
    le(w, s, 2);
    le(w, s, 2);
  }
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(w);
}

// One iteration = one second of audio pushed in 10 ms blocks, as the input device gives
// them: the CPU time per iteration is the tracker's cost per second of voice.
void BM_PitchTrackerLivePerSecond(benchmark::State& state) {
  const std::vector<float> second = madeVoice(1);
  PitchTracker tracker;
  std::vector<PitchEstimate> out;
  out.reserve(256);
  for (auto _ : state) {
    out.clear();
    for (size_t i = 0; i < second.size(); i += 441) tracker.push(second.data() + i, 441, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["estimates/s"] = double(out.size());
}
BENCHMARK(BM_PitchTrackerLivePerSecond)->Unit(benchmark::kMillisecond);

// A 4-minute voice track: decoded by the audio layer, mixed to mono and tracked.
void BM_AnalyseFourMinuteVoiceTrack(benchmark::State& state) {
  QTemporaryDir dir;
  const QString wav = QDir(dir.path()).filePath(QStringLiteral("vocaltrack.wav"));
  writeVoiceWav(wav, 240);
  for (auto _ : state) {
    int error = 0;
    const auto pitch = pitchOfVoice(wav, &error);
    if (error || pitch.empty()) state.SkipWithError("the voice track did not decode");
    benchmark::DoNotOptimize(pitch.data());
  }
}
BENCHMARK(BM_AnalyseFourMinuteVoiceTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
