#include "tags/byte_view.h"

#include <QFile>

namespace quorvel::tags {

std::optional<FileBytes> FileBytes::open(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  FileBytes fb;
  fb.bytes_ = file.readAll();
  return fb;
}

}  // namespace quorvel::tags
