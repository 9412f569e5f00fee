#pragma once
// The bytes of a file on disk, so every reader works over one bounds-checked view whatever
// the source.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::tags {

// Read whole rather than mapped: a file truncated by someone else while it is read must give
// a short read, not a bus error.
class FileBytes {
 public:
  // Empty optional when the file cannot be opened for reading.
  static std::optional<FileBytes> open(const QString& path);

  std::string_view view() const { return {bytes_.constData(), size_t(bytes_.size())}; }

 private:
  QByteArray bytes_;
};

// Reads over a byte view. at(), be32() and slice() expect a range that has() confirmed.
struct ByteCursor {
  std::string_view data;

  size_t size() const { return data.size(); }
  bool has(size_t offset, size_t count) const {
    return offset <= data.size() && count <= data.size() - offset;
  }
  uint8_t at(size_t offset) const { return static_cast<uint8_t>(data[offset]); }
  std::string_view slice(size_t offset, size_t count) const { return data.substr(offset, count); }
  bool equals(size_t offset, std::string_view text) const {
    return has(offset, text.size()) && data.substr(offset, text.size()) == text;
  }
  uint32_t be32(size_t offset) const {
    return (uint32_t(at(offset)) << 24) | (uint32_t(at(offset + 1)) << 16) |
           (uint32_t(at(offset + 2)) << 8) | uint32_t(at(offset + 3));
  }
};

}  // namespace quorvel::tags
