#include "tags/id3v230_reader.h"

#include <array>
#include <cmath>
#include <optional>

#include "common/input_file.h"
#include "common/text_codec.h"
#include "tags/byte_view.h"

namespace quorvel::modID3V230Reader {
namespace {

using tags::ByteCursor;

constexpr uint32_t kPlainLimit = 0x80000000u;  // plain sizes from here on are refused

void appendItem(QString& list, const QString& item) {
  if (list.isEmpty())
    list = item;
  else
    list += QLatin1Char('|') + item;
}

// Splits at every zero byte, as a split at a one-byte marker does: n zeros give n + 1 pieces.
std::vector<std::string_view> splitAtZeroBytes(std::string_view s) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (;;) {
    const size_t z = s.find('\0', from);
    if (z == std::string_view::npos) {
      out.push_back(s.substr(from));
      return out;
    }
    out.push_back(s.substr(from, z - from));
    from = z + 1;
  }
}

// The same for UTF-16: the marker is a zero unit on a two-byte boundary.
std::vector<std::string_view> splitAtZeroUnits(std::string_view s) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    if (s[i] == 0 && s[i + 1] == 0) {
      out.push_back(s.substr(from, i - from));
      from = i + 2;
    }
  }
  out.push_back(s.substr(from));
  return out;
}

bool isBom(uint8_t a, uint8_t b) {
  return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

// UTF-16 text of one string. A byte-order mark at its start sets the order for it and for the
// strings after it in the same frame that carry none; without any, little-endian.
QString decodeUtf16(std::string_view s, bool& littleEndian) {
  size_t i = 0;
  if (s.size() >= 2 && isBom(uint8_t(s[0]), uint8_t(s[1]))) {
    littleEndian = uint8_t(s[0]) == 0xFF;
    i = 2;
  }
  std::u16string units;
  units.reserve(s.size() / 2);
  for (; i + 1 < s.size(); i += 2) {
    const uint8_t a = uint8_t(s[i]), b = uint8_t(s[i + 1]);
    units.push_back(littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
  }
  return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

QString decodeText(uint8_t encoding, std::string_view s, bool& littleEndian) {
  return encoding == 1 ? decodeUtf16(s, littleEndian) : decodeFileText(s);
}

QString withoutTrailingZeros(QString s) {
  while (!s.isEmpty() && s.back() == QChar(0)) s.chop(1);
  return s;
}

// A frame's text split at its terminators. prefix8 bytes at the start (a language code) are
// single-byte and belong to the first piece whatever the encoding.
QStringList textPieces(std::string_view text, uint8_t encoding, size_t prefix8) {
  QStringList out;
  if (encoding != 1) {
    for (auto piece : splitAtZeroBytes(text)) out << decodeFileText(piece);
    return out;
  }
  const std::string_view prefix = text.substr(0, std::min(prefix8, text.size()));
  const auto pieces = splitAtZeroUnits(text.substr(prefix.size()));
  bool le = true;
  for (size_t i = 0; i < pieces.size(); ++i) {
    QString s = decodeUtf16(pieces[i], le);
    if (i == 0) s.prepend(decodeCp1252(prefix));
    out << s;
  }
  return out;
}

// The numbers of a TRCK text: a number in 0..255, nothing for a non-number, or a failure.
struct TrackValue {
  bool numeric = false;
  bool fits = true;
  uint8_t value = 0;
};

TrackValue trackValue(const QString& text) {
  TrackValue v;
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return v;
  v.numeric = true;
  const double r = std::nearbyint(d);  // halves to even, like an 8-bit conversion does
  if (r < 0 || r > 255) {
    v.fits = false;
    return v;
  }
  v.value = uint8_t(r);
  return v;
}

class SyltParser {
 public:
  explicit SyltParser(ID3TagInfo& info) : info_(info) {}

  void parse(std::string_view body) {
    const uint8_t encoding = body.empty() ? 0 : uint8_t(body[0]);
    ByteCursor c{body};
    if (info_.SyltEntries.empty()) info_.SyltEntries.emplace_back();  // the spare entry
    firstOfFrame_ = info_.SyltEntries.size() - 1;
    size_t i = 6;
    if (encoding == 1) {
      i = descriptor16(c, i);
      syllables16(c, i);
    } else {
      i = descriptor8(c, i);
      syllables8(c, i);
    }
    finish();
  }

 private:
  size_t descriptor8(const ByteCursor& c, size_t i) {
    if (i >= c.size()) return c.size();
    size_t z = c.data.find('\0', i);
    if (z == std::string_view::npos) z = c.size();
    info_.SyltDescriptor = decodeFileText(c.slice(i, z - i));
    return z + 1;
  }

  size_t descriptor16(const ByteCursor& c, size_t i) {
    size_t end = i;
    while (end + 1 < c.size() && !(c.at(end) == 0 && c.at(end + 1) == 0)) end += 2;
    info_.SyltDescriptor = i < c.size() ? decodeUtf16(c.slice(i, end - i), le_) : QString();
    return end + 2;
  }

  void syllables8(const ByteCursor& c, size_t i) {
    std::string current;
    while (i + 1 < c.size()) {
      const uint8_t b = c.at(i);
      if (b == 10) {
        lineFeed();
        ++i;
      } else if (b != 0) {
        current.push_back(char(b));
        ++i;
      } else {
        if (!c.has(i + 1, 4)) break;  // a time stamp cut off by the frame's end: no syllable
        add(c.be32(i + 1), decodeFileText(current));
        current.clear();
        i += 5;
      }
    }
  }

  void syllables16(const ByteCursor& c, size_t i) {
    std::u16string current;
    bool atStart = true;
    while (i + 1 < c.size()) {
      const uint8_t a = c.at(i), b = c.at(i + 1);
      if (a == 0 && b == 0) {
        if (!c.has(i + 2, 4)) break;
        add(c.be32(i + 2), QString::fromUtf16(current.data(), qsizetype(current.size())));
        current.clear();
        atStart = true;
        i += 6;
        continue;
      }
      i += 2;
      if (atStart && isBom(a, b)) {
        le_ = a == 0xFF;
        atStart = false;
        continue;
      }
      atStart = false;
      const char16_t unit = le_ ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
      if (unit == 10)
        lineFeed();
      else
        current.push_back(unit);
    }
  }

  void lineFeed() {
    info_.SyltText += QStringLiteral("\r\n");
    newLine_ = true;
    sawLineFeed_ = true;
  }

  void add(uint32_t stamp, const QString& syllable) {
    auto& entries = info_.SyltEntries;
    entries.back() = SyltEntry{double(stamp), syllable};
    if (newLine_) beganLine_.push_back(entries.size() - 1);
    newLine_ = false;
    info_.SyltText += syllable;
    entries.emplace_back();
  }

  void finish() {
    info_.SyltLines =
        info_.SyltText.isEmpty() ? QStringList() : info_.SyltText.split(QStringLiteral("\r\n"));
    if (!sawLineFeed_) return;
    auto& entries = info_.SyltEntries;
    const size_t spare = entries.size() - 1;
    std::vector<bool> mark(entries.size(), false);
    if (firstOfFrame_ < spare) mark[firstOfFrame_] = true;
    for (size_t k : beganLine_) mark[k] = true;
    for (size_t k = firstOfFrame_; k < spare; ++k)
      if (mark[k]) entries[k].Syllable.prepend(QLatin1Char('/'));
  }

  ID3TagInfo& info_;
  size_t firstOfFrame_ = 0;
  std::vector<size_t> beganLine_;
  bool newLine_ = false;
  bool sawLineFeed_ = false;
  bool le_ = true;
};

// Decodes one frame body; false when the frame makes the walk fail.
bool decodeFrame(std::string_view id, std::string_view body, ID3TagInfo& info) {
  const uint8_t encoding = uint8_t(body[0]);
  const std::string_view text = body.substr(1);
  bool le = true;
  auto plain = [&] { return withoutTrailingZeros(decodeText(encoding, text, le)); };

  static const std::array<std::pair<const char*, QString ID3TagInfo::*>, 11> kTextFrames = {{
      {"TIT2", &ID3TagInfo::Title},
      {"TPE1", &ID3TagInfo::Artist},
      {"TALB", &ID3TagInfo::Album},
      {"TYER", &ID3TagInfo::Year},
      {"TCON", &ID3TagInfo::Genre},
      {"TENC", &ID3TagInfo::EncodedBy},
      {"TCOM", &ID3TagInfo::Composer},
      {"TOPE", &ID3TagInfo::OriginalArtist},
      {"TCOP", &ID3TagInfo::RightsText},
      {"TIT3", &ID3TagInfo::Subtitle},
      {"TLAN", &ID3TagInfo::Language},
  }};
  for (const auto& [name, field] : kTextFrames) {
    if (id == name) {
      info.*field = plain();
      return true;
    }
  }

  if (id == "COMM") {
    const QStringList pieces = textPieces(text, encoding, 3);
    if (pieces.size() < 2) return false;
    info.Comment = pieces[1];
    return true;
  }
  if (id == "TRCK") {
    const QString t = plain();
    if (t.contains(QLatin1Char('/'))) {
      const QStringList parts = t.split(QLatin1Char('/'));
      const TrackValue number = trackValue(parts[0]);
      const TrackValue count = trackValue(parts[1]);
      if (!number.fits) return false;
      if (number.numeric) info.TrackNumber = number.value;
      if (!count.fits) return false;
      if (count.numeric) info.TrackCount = count.value;
    } else {
      const TrackValue number = trackValue(t);
      if (!number.fits) return false;
      if (number.numeric) info.TrackNumber = number.value;
    }
    return true;
  }
  if (id == "WXXX") {
    // The description is in the frame's encoding; the URL is always single-byte.
    QStringList pieces;
    if (encoding == 1) {
      auto units = splitAtZeroUnits(text);
      if (units.size() < 2) return false;
      pieces << decodeUtf16(units[0], le);
      const size_t urlStart = units[0].size() + 2;
      for (auto p : splitAtZeroBytes(text.substr(std::min(urlStart, text.size()))))
        pieces << decodeFileText(p);
    } else {
      pieces = textPieces(text, encoding, 0);
    }
    if (pieces.size() < 2) return false;
    appendItem(info.Urls, pieces[0].isEmpty() ? pieces[1] : pieces[0] + "->" + pieces[1]);
    return true;
  }
  if (id == "USLT") {
    const QStringList pieces = textPieces(text, encoding, 3);
    if (pieces.size() == 2)
      info.Lyrics = pieces[1];
    else if (pieces.size() == 3)
      info.Lyrics = pieces[1] + QStringLiteral("\r\n") + pieces[2];
    return true;
  }
  if (id == "SYLT") {
    SyltParser(info).parse(body);
    return true;
  }
  if (id == "APIC") {
    size_t mimeEnd = text.find('\0');
    uint8_t type = 0;
    QString description;
    if (mimeEnd != std::string_view::npos && mimeEnd + 1 < text.size()) {
      type = uint8_t(text[mimeEnd + 1]);
      const std::string_view rest = text.substr(mimeEnd + 2);
      if (encoding == 1)
        description = decodeUtf16(splitAtZeroUnits(rest)[0], le);
      else
        description = decodeFileText(splitAtZeroBytes(rest)[0]);
    }
    appendItem(info.PictureTypes, PictureTypeName(type));
    appendItem(info.PictureDescriptions, description);
    return true;
  }

  std::string other(text);
  for (char& ch : other)
    if (ch == '\0') ch = ' ';
  appendItem(info.OtherFrames, QLatin1Char('"') + QString::fromLatin1(id.data(), 4) +
                                   QStringLiteral("\"=") + decodeFileText(other));
  return true;
}

}  // namespace

QString PictureTypeName(uint8_t type) {
  static const std::array<const char*, 21> kNames = {"Other",
                                                     "32x32 Icon",
                                                     "Other Icon",
                                                     "Front Cover",
                                                     "Back Cover",
                                                     "Leaflet Page",
                                                     "Media",
                                                     "Lead Performer",
                                                     "Artist",
                                                     "Conductor",
                                                     "Band",
                                                     "Composer",
                                                     "Lyricist",
                                                     "Recording Location",
                                                     "During Recording",
                                                     "During Performance",
                                                     "Movie Capture",
                                                     "A Bright Colored Fish???",
                                                     "Illustration",
                                                     "Band Logo",
                                                     "Publisher Logo"};
  return QString::fromLatin1(type < kNames.size() ? kNames[type] : "Other");
}

void ReadID3TagBytes(std::string_view file, ID3TagInfo& info, const FrameHook& perFrame) {
  info = ID3TagInfo{};
  const ByteCursor c{file};
  if (!c.has(0, 10) || !c.equals(0, "ID3") || c.at(3) != 3) return;
  const uint8_t flags = c.at(5);
  if (flags & 0x80) {
    info.InfoMessage = QString::fromLatin1(kUnsyncMessage);
    return;
  }
  info.Experimental = (flags & 0x20) != 0;
  info.ExtendedHeader = (flags & 0x40) != 0;
  const uint64_t tagSize = (uint64_t(c.at(6)) << 21) | (uint64_t(c.at(7)) << 14) |
                           (uint64_t(c.at(8)) << 7) | uint64_t(c.at(9));
  uint64_t pos = 10;

  if (info.ExtendedHeader) {
    if (!c.has(10, 10)) return;
    const uint32_t extSize = c.be32(10);
    if (extSize >= kPlainLimit) return;
    if (extSize == 10) {
      if (!c.has(20, 4)) return;
      info.HasCrc = true;
    }
    pos = 14 + uint64_t(extSize);
  }

  do {
    if (perFrame) perFrame();
    if (pos > c.size() || !c.has(size_t(pos), 10)) return;
    const std::string_view id = c.slice(size_t(pos), 4);
    if (id == std::string_view("\0\0\0\0", 4)) break;
    const uint32_t size = c.be32(size_t(pos) + 4);
    const uint8_t formatFlags = c.at(size_t(pos) + 9);
    pos += 10;
    if (size >= kPlainLimit) return;
    if (id == "APIC") {
      appendItem(info.PictureOffsets, QString::number(pos - 10));
      appendItem(info.PictureSizes, QString::number(size));
    }
    if (size == 0 || !c.has(size_t(pos), size)) return;
    const std::string_view body = c.slice(size_t(pos), size);
    pos += size;
    const bool compressed = formatFlags & 0x80, encrypted = formatFlags & 0x40;
    if (!compressed && !encrypted && !decodeFrame(id, body, info)) return;
  } while (pos < tagSize);
  info.TagRead = true;
}

bool ReadID3Tag(const QString& path, ID3TagInfo& info, const FrameHook& perFrame) {
  // The tag is at the start of the file; a tag running past the first 64 MB is left
  // unread rather than the whole of a long recording held in memory.
  const auto bytes = tags::FileBytes::open(path, size_t(kMaxTextFileBytes));
  if (!bytes) return false;
  ReadID3TagBytes(bytes->head(), info, perFrame);
  return true;
}

}  // namespace quorvel::modID3V230Reader
