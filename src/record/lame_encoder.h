#pragma once
// cLameEncoder: one WAV-to-MP3 conversion at a time through the encoder library, and
// cLameEncoderVersion, the library's version record.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/enc/quorvel_enc.h"

namespace quorvel::record {

class cLameEncoderVersion {
 public:
  cLameEncoderVersion();  // asks the library
  explicit cLameEncoderVersion(const BE_VERSION& record);

  int DLLMajorVersion() const { return record_.dllMajorVersion; }
  int DLLMinorVersion() const { return record_.dllMinorVersion; }
  int MajorVersion() const { return record_.majorVersion; }
  int MinorVersion() const { return record_.minorVersion; }
  int ReleaseDay() const { return record_.day; }
  int ReleaseMonth() const { return record_.month; }
  int ReleaseYear() const { return record_.year; }
  QDate ReleaseDate() const { return releaseDate_; }  // null when the record's is no date
  QString HomePage() const { return homePage_; }
  int AlphaLevel() const { return record_.alphaLevel; }
  int BetaLevel() const { return record_.betaLevel; }
  bool MMXEnabled() const { return record_.mmxEnabled != 0; }

 private:
  BE_VERSION record_{};
  QDate releaseDate_;
  QString homePage_;
};

// Progress of Encode: samples done (16-bit samples, both channels), the total, and a flag
// the listener sets to stop the conversion.
using EncodeProgress = std::function<void(int64_t done, int64_t total, bool& cancel)>;

class cLameEncoder {
 public:
  cLameEncoder();
  ~cLameEncoder();  // closes a stream left open
  cLameEncoder(const cLameEncoder&) = delete;
  cLameEncoder& operator=(const cLameEncoder&) = delete;

  QString WavFile() const { return wavFile_; }
  // Taken only when something exists under that name; else the previous name stays.
  void setWavFile(const QString& name);
  QString Mp3File() const { return mp3File_; }
  // Taken only when nothing exists under that name; else the previous name stays.
  void setMp3File(const QString& name);
  // Takes the name even when a file is there; the finished MP3 replaces it (a file
  // named on purpose, as the command line's -o).
  void replaceMp3File(const QString& name) { mp3File_ = name; }

  long EncodingPreset() const { return config_.preset; }
  void setEncodingPreset(long v) { config_.preset = int32_t(v); }
  long BitRate() const { return long(config_.bitRate); }
  void setBitRate(long v) { config_.bitRate = DWORD(v); }
  long SampleRate() const { return long(config_.sampleRate); }
  void setSampleRate(long v) { config_.sampleRate = DWORD(v); }
  long OutputMode() const { return config_.mode; }
  void setOutputMode(long v) { config_.mode = int32_t(v); }

  cLameEncoderVersion& Version();

  // Converts WavFile into Mp3File, raising Progress after each block and once at the
  // end. Throws EncodeError; after a failure or a cancel no MP3 file is left.
  void Encode();
  EncodeProgress Progress;

  const BE_CONFIG& Config() const { return config_; }

 private:
  void openStream();
  void closeStream();

  BE_CONFIG config_{};
  QString wavFile_, mp3File_;
  HBE_STREAM stream_ = 0;
  DWORD samplesPerBlock_ = 0, bufferSize_ = 0;
  std::unique_ptr<cLameEncoderVersion> version_;
};

}  // namespace quorvel::record
