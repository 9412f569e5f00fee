#pragma once
// ZIP archives made for tests with libzip itself, byte surgery on them, and looking at
// what a folder holds afterwards.
#include <sys/stat.h>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <set>
#include <utility>
#include <vector>

namespace quorvel::testing {

struct RawEntry {
  RawEntry(QByteArray n, QByteArray d, zip_uint16_t enc = ZIP_EM_NONE, QByteArray pw = {},
           bool isLink = false)
      : name(std::move(n)),
        data(std::move(d)),
        encryption(enc),
        password(std::move(pw)),
        link(isLink) {}
  QByteArray name;  // stored exactly so: any bytes, "..", absolute
  QByteArray data;
  zip_uint16_t encryption;
  QByteArray password;
  bool link;  // a Unix symbolic link whose target is `data`
};

// False (and nothing usable at `path`) when libzip refused something.
inline bool writeRawZip(const QString& path, const std::vector<RawEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) return false;
  for (const RawEntry& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t i = src ? zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW) : -1;
    if (i < 0) {
      if (src) zip_source_free(src);
      zip_discard(za);
      return false;
    }
    if (e.encryption != ZIP_EM_NONE &&
        zip_file_set_encryption(za, zip_uint64_t(i), e.encryption, e.password.constData()) != 0) {
      zip_discard(za);
      return false;
    }
    if (e.link)
      zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(S_IFLNK | 0777) << 16);
  }
  return zip_close(za) == 0;
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool putFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sets the uncompressed size the archive declares for member `name`, in its local header
// and in the central directory. False when the member is not found in both.
inline bool patchDeclaredSize(QByteArray& zip, const QByteArray& name, quint32 size) {
  int patched = 0;
  auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
  for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
    if (zip.mid(at, 4) == QByteArray("PK\x03\x04", 4) && zip.mid(at + 30, u16(at + 26)) == name) {
      qToLittleEndian<quint32>(size, zip.data() + at + 22);
      ++patched;
    } else if (zip.mid(at, 4) == QByteArray("PK\x01\x02", 4) &&
               zip.mid(at + 46, u16(at + 28)) == name) {
      qToLittleEndian<quint32>(size, zip.data() + at + 24);
      ++patched;
    }
  }
  return patched == 2;
}

// Every entry under `dir`, as paths relative to it, links not followed.
inline std::set<QString> treeUnder(const QString& dir) {
  std::set<QString> out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out.insert(QDir(dir).relativeFilePath(it.next()));
  return out;
}

}  // namespace quorvel::testing
