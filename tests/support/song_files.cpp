/*
 * Builds short songs in code, so tests need no audio fixtures. A generator is asked for a value
 * per frame and channel, and the results are packed as little-endian samples behind a WAV header.
 * The MP3 path starts from the same WAV, hands it to the external lame program and returns the
 * encoded file as bytes.
 */
#include "song_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::testing {

namespace {
// Lowest byte first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
std::string le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint16_t v) {
  return {char(v), char(v >> 8)};
}
}  // namespace

float quietTone(int64_t i, int) {
  return 0.2f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 44100.0));
}

SampleFn clickTrack(double bpm) {
  // Frames from one click to the next, kept fractional so that rounding does not build up into
  // drift; 120 bpm gives 22050.
  const double period = 60.0 / bpm * 44100.0;
  return [period](int64_t i, int) {
    const double phase = std::fmod(double(i), period);
    // 441 frames are 10 ms; the factor below falls from 1 towards 0 over them, so the click fades
    // into the silence.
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
  // 36 counts the header bytes after the RIFF size field: 4 for WAVE, 24 for the fmt chunk and 8
  // for the data chunk's header.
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

bool writeBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) &&
         f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

}  // namespace quorvel::testing
