#pragma once
// cMp3Writer: the encoder's output buffer written to the MP3 file. The file is written
// through a temporary beside it and takes its name only at CloseFile, so an encoding
// that fails or is abandoned leaves no half file and replaces nothing.
#include <QString>
#include <cstdint>
#include <memory>

namespace quorvel {
class OutputFile;
}

namespace quorvel::record {

class cMp3Writer {
 public:
  cMp3Writer();
  ~cMp3Writer();  // an unclosed file is dropped
  cMp3Writer(const cMp3Writer&) = delete;
  cMp3Writer& operator=(const cMp3Writer&) = delete;

  long BufferSize() const { return long(bufferBytes_); }
  // A new zero-filled buffer of `bytes`; when it cannot be had the size becomes 0.
  void setBufferSize(long bytes);
  uint8_t* BufferPointer() { return buffer_.get(); }

  QString Filename() const { return filename_; }
  // Closes an open file, keeps the name, makes sure there is a buffer (29871) and
  // creates the file, to replace any file of that name (29872).
  void setFilename(const QString& name);

  // Writes the first `bytes` bytes of the buffer (29873, 29874, 29875); returns `bytes`.
  long WriteBufferToFile(long bytes);
  // Writes the first `bytes` bytes of the buffer over the start of the file, where the
  // encoder left room for its length frame, and goes on at the end again.
  long WriteBufferAtStart(long bytes);
  // Gives the file its name. A failure there (the disk filled up) raises 29875 and
  // leaves no file.
  void CloseFile();
  // Drops the file being written: nothing of it stays, and no file is replaced.
  void Discard();

 private:
  bool allocate(int64_t bytes);
  void checkWrite(long bytes) const;

  std::unique_ptr<OutputFile> file_;
  QString filename_;
  std::unique_ptr<uint8_t[]> buffer_;
  int64_t bufferBytes_ = 8192;
};

}  // namespace quorvel::record
