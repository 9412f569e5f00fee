#pragma once
// 8-bit text from files: decoded as UTF-8 when the bytes are valid UTF-8, else as
// Windows-1252. Files we write are Windows-1252 (characters it lacks become '?').
#include <QByteArray>
#include <QString>
#include <string_view>

namespace quorvel {

bool isValidUtf8(std::string_view bytes);
QString decodeCp1252(std::string_view bytes);
// UTF-8 when valid, else Windows-1252. A leading UTF-8 byte-order mark is dropped.
QString decodeFileText(std::string_view bytes);
inline QString decodeFileText(const QByteArray& bytes) {
  return decodeFileText(std::string_view(bytes.constData(), size_t(bytes.size())));
}
QByteArray encodeCp1252(const QString& text);

// Upper-casing that maps each character to exactly one character (ß stays ß).
QString upperOneToOne(const QString& text);

}  // namespace quorvel
