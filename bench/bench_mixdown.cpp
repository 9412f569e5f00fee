// The recording mixdown (AudioMixer's mixer and block loop) on a 3-minute backing and a
// 3-minute voice, 16-bit stereo 44.1 kHz: seconds of audio mixed into LiveTrack.wav per second.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "record/mixdown.h"
#include "record/wav_header.h"

namespace {

// Writes two sine WAVs of equal length, then times building a mixer over them, rendering it to a
// third WAV and freeing it. The audio layer must be initialised before the mixer is made and is
// released last, on the failure paths too. The tone files are written once, outside the timed
// loop.
bool writeTone(const QString& path, double hz, double seconds) {
  const auto frames = int64_t(seconds * 44100);
  std::vector<int16_t> s(size_t(frames * 2));
  for (int64_t i = 0; i < frames; ++i)
    s[size_t(2 * i)] = s[size_t(2 * i + 1)] =
        int16_t(std::lround(8000 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100)));
  // Four bytes per frame: 180 s gives 31752000 data bytes, and the RIFF size adds the 36 header
  // bytes that follow its own field.
  const auto h = quorvel::record::pcmWavHeader({}, uint32_t(frames * 4 + 36), uint32_t(frames * 4));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) &&
         f.write(reinterpret_cast<const char*>(h.data()), qint64(h.size())) == qint64(h.size()) &&
         f.write(reinterpret_cast<const char*>(s.data()), qint64(s.size() * 2)) ==
             qint64(s.size() * 2);
}

void BM_RecordingMixdownThreeMinutes(benchmark::State& state) {
  if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
    state.SkipWithError("no audio layer");
    return;
  }
  QTemporaryDir dir;
  const QString backing = dir.filePath("BackingTrack.WAV"), voice = dir.filePath("vocaltrack.wav");
  if (!writeTone(backing, 220, 180) || !writeTone(voice, 440, 180)) {
    state.SkipWithError("cannot write the WAVs");
    BASS_Free();
    return;
  }
  for (auto _ : state) {
    quorvel::record::RecordingMix mix = quorvel::record::makeRecordingMixer(backing, voice);
    const bool running = true;
    const auto out = quorvel::record::mixToWav(mix.mixer, dir.filePath("LiveTrack.wav"), running);
    // Freed before the result is checked, so a failed mix releases its streams too; the break
    // below then still reaches BASS_Free.
    mix.free();
    if (!out.written) {
      state.SkipWithError("mixdown failed");
      break;
    }
  }
  state.counters["x_real_time"] =
      benchmark::Counter(180.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  BASS_Free();
}
BENCHMARK(BM_RecordingMixdownThreeMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
