#pragma once
// cWavReader: the PCM data of a 16-bit stereo WAV file, read in blocks for the encoder.
// Its own RIFF walk: the "fmt " chunk, then the "data" chunk after it; unknown chunks are
// skipped with their pad byte, and a data chunk that claims more than the file holds ends
// where the file ends.
#include <QString>
#include <cstdint>
#include <memory>

namespace quorvel::record {

// The 18-byte wave format record of the file.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

class cWavReader {
 public:
  cWavReader() = default;
  ~cWavReader();
  cWavReader(const cWavReader&) = delete;
  cWavReader& operator=(const cWavReader&) = delete;

  QString Filename() const { return filename_; }
  // Opens `name` (OpenFile) and keeps the name only when that succeeds.
  void setFilename(const QString& name);

  // Opens and checks `name`; false for an empty name, else true or an EncodeError
  // (29671..29677).
  bool OpenFile(const QString& name);
  void CloseFile();
  // Reads the next block into the read buffer: true when a full buffer was read and more
  // may follow, false with the rest (possibly nothing) at the end. 29676 without a file.
  bool Read();

  // In sample frames of 4 bytes. Changing it while a file is open raises 29679.
  long ReadBufferSize() const { return long(bufferBytes_ / 4); }
  void setReadBufferSize(long frames);
  long ReadSize() const { return long(lastRead_ / 4); }  // frames of the last Read
  const uint8_t* ReadBufferPtr() const { return buffer_.get(); }
  long AudioLength() const { return long(dataLength_ / 4); }  // frames
  int64_t BufferStartPosition() const { return pos_ - dataStart_; }
  // Move within the data chunk; a target below 0 or past its end raises 29678.
  void SeekAbsolute(long frame);
  void SeekRelative(long frames);

  const WaveFormat& Format() const { return format_; }

 private:
  void seekTo(int64_t dataOffset);

  int fd_ = -1;
  QString filename_;
  WaveFormat format_;
  int64_t dataStart_ = 0, dataLength_ = 0;
  int64_t pos_ = 0;  // the file position, in bytes from the file's start
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t bufferBytes_ = 131072;
  int64_t lastRead_ = 0;
};

}  // namespace quorvel::record
