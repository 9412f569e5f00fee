#include "tags/byte_view.h"

namespace quorvel::tags {

std::optional<FileBytes> FileBytes::open(const QString& path) {
  FileBytes fb;
  fb.file_ = std::make_unique<QFile>(path);
  if (!fb.file_->open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = fb.file_->size();
  if (size > 0) {
    if (uchar* p = fb.file_->map(0, size)) {
      fb.view_ = std::string_view(reinterpret_cast<const char*>(p), size_t(size));
      return fb;
    }
  }
  // Special files and file systems that refuse mapping: read what is there.
  fb.copy_ = fb.file_->readAll();
  fb.view_ = std::string_view(fb.copy_.constData(), size_t(fb.copy_.size()));
  return fb;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : file_(std::move(other.file_)), copy_(std::move(other.copy_)) {
  // A moved QByteArray keeps its buffer, and a mapping stays with the QFile object.
  view_ = copy_.isEmpty() ? other.view_ : std::string_view(copy_.constData(), size_t(copy_.size()));
  other.view_ = {};
}

FileBytes::~FileBytes() = default;

}  // namespace quorvel::tags
