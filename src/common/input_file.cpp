#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/text_codec.h"

namespace quorvel {

static_assert(sizeof(wchar_t) == 4, "BASS_UNICODE names are one wchar_t per code point here");

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) <-> U+DC00 + b

bool isEscapedByte(char32_t u) {
  return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

bool isSurrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}

template <class Out>
void appendUtf8(Out& out, char32_t c) {
  if (c > 0x10FFFF || isSurrogate(c)) c = 0xFFFD;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code point of the well-formed UTF-8 sequence at p[0..n), and its length; 0 when
// the bytes there are no such sequence (overlong forms and surrogates included).
int utf8At(const uint8_t* p, qsizetype n, char32_t& cp) {
  const uint8_t c = p[0];
  int len = 0;
  char32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (int k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || isSurrogate(cp)) return 0;
  return len;
}

// The name as a person reads it in a message: its bytes as file text (UTF-8, else
// Windows-1252), so a Latin-1 "café" shows as such and not as '?'.
QString shown(const QString& path) {
  return decodeFileText(localFileName(path));
}

QString limitText(qint64 limit) {
  if (limit >= (1 << 20) && limit % (1 << 20) == 0) return QStringLiteral("%1 MB").arg(limit >> 20);
  if (limit >= 1024 && limit % 1024 == 0) return QStringLiteral("%1 KB").arg(limit >> 10);
  return QStringLiteral("%1 bytes").arg(limit);
}

// What a stat result says against reading the entry as an input; empty for a regular file.
QString kindProblem(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return QStringLiteral("is a folder");
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("is a FIFO (named pipe), not a regular file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    return QStringLiteral("is a device, not a regular file");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("is a socket, not a regular file");
  return QStringLiteral("is not a regular file");
}

QString errnoText(int err) {
  if (err == ENOENT) return QStringLiteral("no such file");
  return QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString* error, const QString& path, const QString& why) {
  if (error) *error = QStringLiteral("%1: %2").arg(shown(path), why);
  return false;
}

}  // namespace

QString fileNameFromLocal(QByteArrayView bytes) {
  QString out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    char32_t cp = p[i];
    const int len = cp < 0x80 ? 1 : utf8At(p + i, n - i, cp);
    if (len == 0) {
      out += QChar(char16_t(kEscapeBase + p[i]));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out += QChar(QChar::highSurrogate(cp));
      out += QChar(QChar::lowSurrogate(cp));
    } else {
      out += QChar(char16_t(cp));
    }
    i += len;
  }
  return out;
}

QByteArray localFileName(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      appendUtf8(out, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
      ++i;
    } else if (isEscapedByte(u)) {
      out += char(u - kEscapeBase);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

std::wstring wideFileName(const QString& name) {
  std::wstring out;
  out.reserve(size_t(name.size()));
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      out += wchar_t(QChar::surrogateToUcs4(u, name[i + 1].unicode()));
      ++i;
    } else {
      out += wchar_t(u);  // an escaped byte stays its surrogate
    }
  }
  return out;
}

std::string localFileNameFromWide(const wchar_t* name) {
  std::string out;
  if (!name) return out;
  for (; *name; ++name) {
    const auto c = char32_t(*name);
    if (isEscapedByte(c))
      out += char(c - kEscapeBase);
    else
      appendUtf8(out, c);
  }
  return out;
}

QString inputFileProblem(const QString& path, qint64 limit) {
  QString why;
  struct stat st {};
  if (::stat(localFileName(path).constData(), &st) != 0)
    fail(&why, path, errnoText(errno));
  else if (const QString kind = kindProblem(st); !kind.isEmpty())
    fail(&why, path, kind);
  else if (limit >= 0 && st.st_size > limit)
    fail(&why, path, QStringLiteral("is larger than %1, too large to read").arg(limitText(limit)));
  return why;
}

bool isMissingFile(const QString& path) {
  struct stat st {};
  return ::stat(localFileName(path).constData(), &st) != 0 && errno == ENOENT;
}

bool openRegularFile(const QString& path, QFile& file, QString* error) {
  // Looked at before it is opened: opening a device can do things, and a FIFO's open
  // waits for a writer. The open itself does not wait either, in case the entry was
  // swapped in between, and what was opened is checked again.
  if (const QString why = inputFileProblem(path); !why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  const int fd =
      ::open(localFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(error, path, errnoText(errno));
  struct stat st {};
  QString kind = ::fstat(fd, &st) != 0 ? errnoText(errno) : kindProblem(st);
  if (kind.isEmpty()) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    kind = file.errorString();
  }
  ::close(fd);
  return fail(error, path, kind);
}

int openRegularDescriptor(const char* localName) {
  const int fd = ::open(localName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int err = EINVAL;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
    return fd;
  else if (S_ISREG(st.st_mode))
    err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString* error) {
  QFile file;
  if (!openRegularFile(path, file, error)) return std::nullopt;
  const QString tooLarge =
      QStringLiteral("is larger than %1, too large to read").arg(limitText(limit));
  if (file.size() > limit) {
    fail(error, path, tooLarge);
    return std::nullopt;
  }
  QByteArray data;
  data.reserve(qsizetype(file.size()));
  // Read up to one byte past the limit: a file that grows while it is read is no
  // reason to take more than the limit.
  for (;;) {
    const qint64 room = std::min<qint64>(limit + 1 - data.size(), qint64(1) << 16);
    if (room <= 0) break;
    const qsizetype at = data.size();
    data.resize(at + qsizetype(room));
    const qint64 got = file.read(data.data() + at, room);
    if (got < 0) {
      fail(error, path, file.errorString());
      return std::nullopt;
    }
    data.resize(at + qsizetype(got));
    if (got == 0) break;
  }
  if (data.size() > limit) {
    fail(error, path, tooLarge);
    return std::nullopt;
  }
  return data;
}

}  // namespace quorvel
