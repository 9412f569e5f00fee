#pragma once
// WAV files byte by byte for the encoder tests: well-formed ones from a tone, and the
// chunks to build broken ones from.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quorvel::record::testing {

inline QByteArray le16(uint16_t v) {
  const char b[2] = {char(v & 0xFF), char(v >> 8)};
  return QByteArray(b, 2);
}
inline QByteArray le32(uint32_t v) {
  return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16));
}

// One chunk with its pad byte when the size is odd; `size` overrides the stated size.
inline QByteArray chunk(const char* id, const QByteArray& body, int64_t size = -1) {
  QByteArray c = QByteArray(id, 4) + le32(uint32_t(size < 0 ? body.size() : size)) + body;
  if (body.size() & 1) c.append('\0');
  return c;
}

inline QByteArray fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = uint16_t(channels * bits / 8);
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

inline QByteArray pcmFmt(uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  return chunk("fmt ", fmtBody(1, channels, rate, bits));
}

// "RIFF" <size> "WAVE" and the chunks; `riffSize` overrides the stated size.
inline QByteArray riff(const QByteArray& chunks, int64_t riffSize = -1) {
  return "RIFF" + le32(uint32_t(riffSize < 0 ? chunks.size() + 4 : riffSize)) + "WAVE" + chunks;
}

// Interleaved stereo: sine `leftHz` on the left, `rightHz` on the right, at -6 dBFS.
inline std::vector<int16_t> tone(int64_t frames, double leftHz, double rightHz, int rate = 44100) {
  std::vector<int16_t> s(size_t(frames * 2));
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    s[size_t(2 * i)] = int16_t(std::lround(16384 * std::sin(2 * std::numbers::pi * leftHz * t)));
    s[size_t(2 * i + 1)] =
        int16_t(std::lround(16384 * std::sin(2 * std::numbers::pi * rightHz * t)));
  }
  return s;
}

inline QByteArray bytesOf(const std::vector<int16_t>& samples) {
  return QByteArray(reinterpret_cast<const char*>(samples.data()),
                    qsizetype(samples.size() * sizeof(int16_t)));
}

inline QByteArray stereoWav(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  return riff(pcmFmt(2, rate) + chunk("data", bytesOf(samples)));
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Frequency of a steady tone by interpolated rising zero crossings.
inline double zeroCrossingHz(const std::vector<float>& x, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

}  // namespace quorvel::record::testing
