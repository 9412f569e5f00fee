/*
 * Holds an output buffer and sends its leading bytes to a file, turning failures into EncodeError
 * exceptions. setFilename has to come before any write, as it opens the file and makes the buffer
 * if there is none; the caller then fills the buffer, writes a byte count from it, and ends with
 * CloseFile to keep the file or Discard to drop it.
 */
#include "record/mp3_writer.h"

#include <new>

#include "common/output_file.h"
#include "record/encoder_error.h"

namespace quorvel::record {
namespace {

[[noreturn]] void raise(long code, const char* source, const char* text,
                        const QString& detail = {}) {
  throw EncodeError(kWriterErrorBase + code, QString::fromLatin1(source), QString::fromLatin1(text),
                    detail);
}

}  // namespace

cMp3Writer::cMp3Writer() = default;

cMp3Writer::~cMp3Writer() {
  // CloseFile would be wrong here: it can throw, and it would give an unfinished file its final
  // name.
  Discard();
}

bool cMp3Writer::allocate(int64_t bytes) {
  buffer_.reset(bytes > 0 ? new (std::nothrow) uint8_t[size_t(bytes)]() : nullptr);
  bufferBytes_ = buffer_ ? bytes : 0;
  return bool(buffer_);
}

void cMp3Writer::setBufferSize(long bytes) {
  allocate(bytes);
}

void cMp3Writer::setFilename(const QString& name) {
  CloseFile();
  filename_ = name;
  // The first call allocates the default 8192 bytes. After a failed setBufferSize the size is 0,
  // so allocate refuses and this raises.
  if (!buffer_ && !allocate(bufferBytes_))
    raise(1, "AllocateBuffer", "Unable to allocate output buffer for writing");
  // "-" is a file of that name here, not standard output.
  auto file =
      std::make_unique<OutputFile>(name == QLatin1String("-") ? QStringLiteral("./-") : name);
  QString why;
  if (!file->open(&why)) raise(2, "OpenFile", "Unable to open file for writing", why);
  file_ = std::move(file);
}

void cMp3Writer::checkWrite(long bytes) const {
  if (bytes > bufferBytes_)
    raise(3, "WriteBufferToFile", "Cannot write more data than is available in the buffer");
  if (!file_ || !buffer_) raise(4, "WriteBufferToFile", "File not open for writing");
}

long cMp3Writer::WriteBufferToFile(long bytes) {
  checkWrite(bytes);
  QString why;
  if (bytes > 0 && !file_->write(buffer_.get(), bytes, &why))
    raise(5, "WriteBufferToFile", "Failed to write buffer to file", why);
  return bytes;
}

long cMp3Writer::WriteBufferAtStart(long bytes) {
  checkWrite(bytes);
  // With 5000 bytes written, a 1000-byte count replaces bytes 0 to 999 and the position returns to
  // 5000; a count beyond the end is refused.
  const qint64 end = file_->pos();
  QString why;
  if (bytes > end || !file_->seek(0, &why) || !file_->write(buffer_.get(), bytes, &why) ||
      !file_->seek(end, &why))
    raise(5, "WriteBufferToFile", "Failed to write buffer to file", why);
  return bytes;
}

void cMp3Writer::CloseFile() {
  if (!file_) return;
  // Taken out of the member first, so that a throwing commit leaves nothing for the destructor or
  // a second CloseFile to act on.
  std::unique_ptr<OutputFile> file = std::move(file_);
  QString why;
  if (!file->commit(&why)) raise(5, "WriteBufferToFile", "Failed to write buffer to file", why);
}

void cMp3Writer::Discard() {
  if (file_) file_->discard();
  file_.reset();
}

}  // namespace quorvel::record
