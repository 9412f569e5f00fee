#include "tags/byte_view.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/input_file.h"

namespace quorvel::tags {

namespace {

// One read may return less than asked, so it loops until `count` bytes, the end of the file or an
// error; on success `out` is as long as what was read.
bool readFully(QFile& file, qint64 count, QByteArray& out, QString* error) {
  out.resize(qsizetype(count));
  qint64 done = 0;
  while (done < count) {
    const qint64 got = file.read(out.data() + done, count - done);
    if (got < 0) {
      if (error) *error = file.errorString();
      return false;
    }
    if (got == 0) break;  // shortened while being read: what is there is read
    done += got;
  }
  out.resize(qsizetype(done));
  return true;
}

}  // namespace

std::optional<FileBytes> FileBytes::open(const QString& path, size_t headBytes, size_t tailBytes,
                                         QString* error) {
  QFile file;
  if (!openRegularFile(path, file, error)) return std::nullopt;
  FileBytes fb;
  const auto size = uint64_t(std::max<qint64>(file.size(), 0));
  fb.size_ = size;
  if (size <= uint64_t(headBytes) + tailBytes) {
    if (!readFully(file, qint64(size), fb.head_, error)) return std::nullopt;
    return fb;
  }
  if (!readFully(file, qint64(headBytes), fb.head_, error)) return std::nullopt;
  // The size is above headBytes + tailBytes here, so the subtraction cannot wrap and the two parts
  // cannot overlap: with 100 and 20 of 1000 bytes, 0 to 99 and 980 to 999 are held.
  if (tailBytes && (!file.seek(qint64(size - tailBytes)) ||
                    !readFully(file, qint64(tailBytes), fb.tail_, error)))
    return std::nullopt;
  return fb;
}

ByteCursor FileBytes::cursor() const {
  ByteCursor c{head()};
  if (uint64_t(head_.size()) + uint64_t(tail_.size()) < size_) {
    c.tail = {tail_.constData(), size_t(tail_.size())};
    c.fileSize = size_t(size_);
    c.split = true;
  }
  return c;
}

std::optional<bool> fileContains(const QString& path, std::string_view needle, QString* error) {
  QFile file;
  if (!openRegularFile(path, file, error)) return std::nullopt;
  if (needle.empty()) return true;
  constexpr qint64 kPiece = qint64(1) << 20;
  // Each piece starts with the last needle.size() - 1 bytes of the one before, so a
  // match across two pieces is found. One buffer for all pieces: a fresh megabyte each
  // time would cost its page faults again.
  const auto keep = needle.size() - 1;
  std::vector<char> buf(size_t(kPiece) + keep);
  size_t carried = 0;
  for (;;) {
    const qint64 got = file.read(buf.data() + carried, kPiece);
    if (got < 0) {
      if (error) *error = file.errorString();
      return std::nullopt;
    }
    const size_t filled = carried + size_t(got);
    if (std::string_view(buf.data(), filled).find(needle) != std::string_view::npos) return true;
    if (got == 0) return false;
    carried = std::min(keep, filled);
    std::memmove(buf.data(), buf.data() + filled - carried, carried);
  }
}

}  // namespace quorvel::tags
