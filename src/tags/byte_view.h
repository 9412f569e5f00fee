#pragma once
// The bytes of a file on disk, so every reader works over one bounds-checked view whatever
// the source.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::tags {

// Reads over the bytes of a file: all of them, or for a file too large to hold its start
// (`data`) and its end (`tail`), the gap between them never read. Offsets count from the
// start of the file and size() is the file's size either way. at(), be32() and slice()
// expect a range that has() confirmed; a range across the gap is not there.
struct ByteCursor {
  std::string_view data;
  std::string_view tail = {};
  size_t fileSize = 0;  // used only with a tail
  bool split = false;

  size_t size() const { return split ? fileSize : data.size(); }
  bool has(size_t offset, size_t count) const {
    if (within(offset, count, data.size())) return true;
    return split && offset >= tailStart() && within(offset - tailStart(), count, tail.size());
  }
  uint8_t at(size_t offset) const {
    return static_cast<uint8_t>(offset < data.size() ? data[offset] : tail[offset - tailStart()]);
  }
  std::string_view slice(size_t offset, size_t count) const {
    if (within(offset, count, data.size())) return data.substr(offset, count);
    return tail.substr(offset - tailStart(), count);
  }
  bool equals(size_t offset, std::string_view text) const {
    return has(offset, text.size()) && slice(offset, text.size()) == text;
  }
  uint32_t be32(size_t offset) const {
    return (uint32_t(at(offset)) << 24) | (uint32_t(at(offset + 1)) << 16) |
           (uint32_t(at(offset + 2)) << 8) | uint32_t(at(offset + 3));
  }

 private:
  static bool within(size_t offset, size_t count, size_t size) {
    return offset <= size && count <= size - offset;
  }
  size_t tailStart() const { return fileSize - tail.size(); }
};

// Read rather than mapped: a file truncated by someone else while it is read must give
// a short read, not a bus error. Audio files can be any size, so a reader says how much
// of the start and of the end it needs and nothing else is held.
class FileBytes {
 public:
  // A regular file (links followed): the whole of it when it is no larger than
  // headBytes + tailBytes, else its first headBytes and last tailBytes. Empty optional
  // (and why in `error`) when it is no regular file or cannot be read.
  static std::optional<FileBytes> open(const QString& path, size_t headBytes, size_t tailBytes = 0,
                                       QString* error = nullptr);

  // The file from its start: all of it unless it was too large.
  std::string_view head() const { return {head_.constData(), size_t(head_.size())}; }
  ByteCursor cursor() const;

 private:
  QByteArray head_;
  QByteArray tail_;
  uint64_t size_ = 0;
};

// Whether `needle` occurs anywhere in a regular file, read piece by piece so a file of
// any size is searched in little memory. Empty optional when it cannot be read.
std::optional<bool> fileContains(const QString& path, std::string_view needle,
                                 QString* error = nullptr);

}  // namespace quorvel::tags
