#pragma once
// Made voices for the tracker and the score: a sine or a sung-like tone (harmonics and a
// 5 Hz vibrato of +-30 cents) following a list of notes, and WAV files of any rate and
// channel count.
#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quorvel::score::testing {

struct ToneNote {
  double start = 0, end = 0;  // seconds
  double midi = 60;           // MIDI note number, fractional for cents
};

enum class Timbre { Sine, Sung };

inline double hzOf(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// `seconds` of samples at `rate`: the notes in `timbre` (phase kept across notes, 5 ms
// fades at the edges of a run), silence between.
inline std::vector<float> renderVoice(const std::vector<ToneNote>& notes, double seconds,
                                      double rate, Timbre timbre, float level = 0.3f) {
  std::vector<float> out(size_t(seconds * rate), 0.0f);
  double phase = 0;
  for (const ToneNote& n : notes) {
    const auto from = size_t(std::max(0.0, n.start * rate));
    const auto to = std::min(out.size(), size_t(n.end * rate));
    for (size_t i = from; i < to; ++i) {
      const double t = double(i) / rate;
      double cents = 0;
      if (timbre == Timbre::Sung) cents = 30 * std::sin(2 * std::numbers::pi * 5 * t);
      phase += 2 * std::numbers::pi * hzOf(n.midi + cents / 100) / rate;
      double v = std::sin(phase);
      if (timbre == Timbre::Sung)
        v = 0.6 * v + 0.3 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase) +
            0.1 * std::sin(4 * phase);
      const double edge = std::min(t - n.start, n.end - t);
      out[i] = float(level * v * std::clamp(edge / 0.005, 0.0, 1.0));
    }
  }
  return out;
}

inline std::vector<float> whiteNoise(double seconds, double rate, float level = 0.3f) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> d(-level, level);
  std::vector<float> out(size_t(seconds * rate));
  for (float& v : out) v = d(gen);
  return out;
}

// 16-bit PCM WAV, the mono samples on every channel.
inline bool writeWav(const QString& path, const std::vector<float>& mono, int rate,
                     int channels = 2) {
  auto le = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
  };
  std::string data;
  for (const float x : mono)
    for (int c = 0; c < channels; ++c)
      le(data, uint16_t(int16_t(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767))), 2);
  std::string w = "RIFF";
  le(w, uint32_t(36 + data.size()), 4);
  w += "WAVEfmt ";
  le(w, 16, 4);
  le(w, 1, 2);
  le(w, uint32_t(channels), 2);
  le(w, uint32_t(rate), 4);
  le(w, uint32_t(rate * channels * 2), 4);
  le(w, uint32_t(channels * 2), 2);
  le(w, 16, 2);
  w += "data";
  le(w, uint32_t(data.size()), 4);
  w += data;
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(w.data(), qint64(w.size())) == qint64(w.size());
}

}  // namespace quorvel::score::testing
