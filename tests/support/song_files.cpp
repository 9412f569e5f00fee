#include "song_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quorvel::testing {

namespace {
std::string le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint16_t v) {
  return {char(v), char(v >> 8)};
}
std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string synchsafe(uint32_t v) {
  return {char((v >> 21) & 127), char((v >> 14) & 127), char((v >> 7) & 127), char(v & 127)};
}
}  // namespace

float quietTone(int64_t i, int) {
  return 0.2f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 44100.0));
}

SampleFn clickTrack(double bpm) {
  const double period = 60.0 / bpm * 44100.0;
  return [period](int64_t i, int) {
    const double phase = std::fmod(double(i), period);
    if (phase >= 441.0) return 0.0f;
    return 0.8f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 44100.0)) *
           float(1.0 - phase / 441.0);
  };
}

void writeWav(const QString& path, double seconds, const SampleFn& sample) {
  const auto frames = uint32_t(std::llround(seconds * 44100.0));
  std::string data;
  data.reserve(size_t(frames) * 4);
  for (uint32_t i = 0; i < frames; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      const float v = std::clamp(sample(i, ch), -1.0f, 1.0f);
      data += le16(uint16_t(int16_t(std::lround(v * 32767.0f))));
    }
  std::string wav = "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) +
                    le16(2) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16) + "data" +
                    le32(uint32_t(data.size())) + data;
  writeBytes(path, wav);
}

std::string encodeMp3(const QString& workDir, double seconds, const SampleFn& sample) {
  const QString wav = QDir(workDir).filePath(QStringLiteral("lame_in.wav"));
  const QString mp3 = QDir(workDir).filePath(QStringLiteral("lame_out.mp3"));
  writeWav(wav, seconds, sample);
  QProcess lame;
  lame.start(QStringLiteral("lame"),
             {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"),
              QStringLiteral("-b"), QStringLiteral("64"), wav, mp3});
  if (!lame.waitForFinished(60000) || lame.exitCode() != 0) return {};
  QFile f(mp3);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  QFile::remove(wav);
  QFile::remove(mp3);
  return bytes.toStdString();
}

std::string id3Sylt(const std::vector<std::pair<std::string, uint32_t>>& syllables,
                    uint8_t tagFlags) {
  std::string body = std::string(1, '\0') + "eng" + '\x02' + '\x01' + "lyrics" + '\0';
  for (const auto& [text, ms] : syllables) body += text + '\0' + be32(ms);
  const std::string frame = "SYLT" + be32(uint32_t(body.size())) + std::string(2, '\0') + body;
  return std::string("ID3") + '\x03' + '\0' + char(tagFlags) + synchsafe(uint32_t(frame.size())) +
         frame;
}

std::string lyrics3(const std::string& lyr) {
  char size[8];
  std::snprintf(size, sizeof size, "%05zu", lyr.size());
  const std::string body = "LYRICSBEGIN" + std::string("LYR") + size + lyr;
  char total[8];
  std::snprintf(total, sizeof total, "%06zu", body.size());
  return body + total + "LYRICS200";
}

std::string id3v1(const std::string& title, const std::string& artist) {
  auto field = [](std::string s, size_t n) {
    s.resize(n, '\0');
    return s;
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field("", 30) + "2024" + field("", 30) +
         std::string(1, '\x0c');
}

void writeBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), qint64(bytes.size()));
}

}  // namespace quorvel::testing
