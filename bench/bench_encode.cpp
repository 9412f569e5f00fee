// cLameEncoder on a 3-minute 16-bit stereo 44.1 kHz WAV with a recording's settings
// (256 kbit/s CBR stereo): seconds of audio encoded per second. The side-by-side with
// the lame tool is bench/bench_cli_encode.sh.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "record/wav_to_mp3.h"

namespace {

// Synthesises a WAV in memory, writes it once to a temporary folder and then times only the
// encoding of that file to MP3. The noise starts from a fixed seed, so the input is the same on
// each run. One encoder object serves all the iterations.
QByteArray threeMinuteWav() {
  constexpr int64_t frames = 180 * 44100;
  std::vector<int16_t> s(size_t(frames * 2));
  uint32_t noise = 1;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / 44100;
    // The rate is multiplied by t again in the phase, so the tone heard climbs at twice this
    // slope, from 330 Hz to 990 Hz.
    const double sweep = 330 + 330 * t / 180;
    const double chord = std::sin(2 * std::numbers::pi * 220 * t) +
                         std::sin(2 * std::numbers::pi * 277 * t) +
                         std::sin(2 * std::numbers::pi * sweep * t);
    noise = noise * 1664525u + 1013904223u;
    const double n = double(int32_t(noise) >> 20) / 2048;
    // The peak is at most 3 * 6000 + 1500 = 19500, which fits 16 bits; the noise has opposite
    // signs left and right, so the channels differ.
    s[size_t(2 * i)] = int16_t(std::lround(6000 * chord + 1500 * n));
    s[size_t(2 * i + 1)] = int16_t(std::lround(6000 * chord - 1500 * n));
  }
  auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  const QByteArray pcm(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
  const QByteArray fmt = le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
  const QByteArray chunks = "fmt " + le32(16) + fmt + "data" + le32(uint32_t(pcm.size())) + pcm;
  // The RIFF size counts the four bytes of WAVE plus the chunks: 31752000 bytes of samples give
  // 31752036.
  return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

void BM_EncodeThreeMinutes(benchmark::State& state) {
  QTemporaryDir dir;
  const QString wav = dir.filePath("in.wav"), mp3 = dir.filePath("out.mp3");
  {
    QFile f(wav);
    if (!f.open(QIODevice::WriteOnly) || f.write(threeMinuteWav()) < 0) {
      state.SkipWithError("cannot write the WAV");
      return;
    }
  }
  quorvel::record::cLameEncoder encoder;
  for (auto _ : state) {
    // A true result means failure. Replace is needed because later iterations find the previous
    // MP3 in place.
    if (quorvel::record::encodeWavToMp3(encoder, wav, mp3, {}, {},
                                        quorvel::record::ExistingMp3::Replace)) {
      state.SkipWithError("encoding failed");
      return;
    }
  }
  state.counters["x_real_time"] =
      benchmark::Counter(180.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeThreeMinutes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
