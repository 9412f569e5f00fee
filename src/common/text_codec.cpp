/*
 * Converts between the bytes of 8-bit text files and QString. decodeFileText drops a byte-order
 * mark, has isValidUtf8 judge all that remains, and then decodes the whole text one way, so a
 * single bad byte turns everything over to decodeCp1252. That decoder and encodeCp1252 share one
 * table, indexed in one direction and searched in the other.
 */
#include "common/text_codec.h"

#include <array>

namespace quorvel {
namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes map to the C1 control of the same number.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      // A sequence cut off by the end of the text makes the whole text invalid.
      if (i + k >= n) return false;
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += extra + 1;
  }
  return true;
}

QString decodeCp1252(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c <= 0x9F)
      out.append(QChar(kCp1252High[c - 0x80]));
    else
      out.append(QChar(char16_t(c)));
  }
  return out;
}

QString decodeFileText(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (isValidUtf8(bytes))
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return decodeCp1252(bytes);
}

QByteArray encodeCp1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar qc : text) {
    const char16_t u = qc.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.append(static_cast<char>(u));
      continue;
    }
    char b = '?';
    // The position found is the byte's offset from 0x80: U+2122 stands at index 25 and becomes
    // 0x99. A surrogate pair is two units here, so it turns into two question marks.
    for (size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == u) {
        b = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.append(b);
  }
  return out;
}

QString upperOneToOne(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out.at(i);
    // Half a pair has no upper case of its own; characters above U+FFFF therefore stay as they
    // are.
    if (c.isHighSurrogate() || c.isLowSurrogate()) continue;
    const QString up = QString(c).toUpper();
    // A longer result is dropped, which keeps the length and every index unchanged.
    if (up.size() == 1) out[i] = up.at(0);
  }
  return out;
}

}  // namespace quorvel
