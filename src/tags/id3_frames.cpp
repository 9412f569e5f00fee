#include "tags/id3_frames.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "common/text_codec.h"

namespace quorvel::tags::id3 {
namespace {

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
// strings after it in the same frame that carry none; without any, the frame's starting order.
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

// The encodings of a frame's text byte. Encoding 1 is UTF-16 with a byte-order mark in every
// version; ID3v2.4 adds 2, UTF-16 big-endian without one, and 3, UTF-8. Every other byte
// is 8-bit text read by the standard rule, as version 2.3 reads all of them.
struct Encoding {
  Encoding(uint8_t byte, const FrameText& t) : byte(byte), major(t.major) {}
  bool wide() const { return byte == 1 || (major == 4 && byte == 2); }
  bool utf8() const { return major == 4 && byte == 3; }
  bool littleEndianStart() const { return byte != 2; }  // UTF-16 without any mark
  uint8_t byte;
  uint8_t major;
};

QString decode8(const Encoding& e, std::string_view s) {
  if (e.utf8()) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
  }
  return decodeFileText(s);
}

// The text of a lyric frame: encoding 0 by the song's lyric encoding.
QString decodeLyric8(const Encoding& e, const LyricEncoding& lyrics, std::string_view s) {
  return e.byte == 0 ? lyrics.decode(s) : decode8(e, s);
}

QString decodeText(const Encoding& e, std::string_view s, bool& littleEndian) {
  return e.wide() ? decodeUtf16(s, littleEndian) : decode8(e, s);
}

QString withoutTrailingZeros(QString s) {
  while (!s.isEmpty() && s.back() == QChar(0)) s.chop(1);
  return s;
}

// A frame's text split at its terminators. prefix8 bytes at the start (a language code) are
// single-byte and belong to the first piece whatever the encoding. `lyrics`, when given,
// decodes the 8-bit pieces after the prefix.
QStringList textPieces(std::string_view text, const Encoding& e, size_t prefix8,
                       const LyricEncoding* lyrics = nullptr) {
  QStringList out;
  if (!e.wide()) {
    const auto pieces = splitAtZeroBytes(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!lyrics) {
        out << decode8(e, pieces[i]);
        continue;
      }
      const std::string_view prefix = i == 0 ? pieces[i].substr(0, prefix8) : std::string_view();
      out << decode8(e, prefix) + decodeLyric8(e, *lyrics, pieces[i].substr(prefix.size()));
    }
    return out;
  }
  const std::string_view prefix = text.substr(0, std::min(prefix8, text.size()));
  const auto pieces = splitAtZeroUnits(text.substr(prefix.size()));
  bool le = e.littleEndianStart();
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
  SyltParser(ID3TagInfo& info, const FrameText& text) : info_(info), text_(text) {}

  void parse(std::string_view body) {
    const Encoding encoding(body.empty() ? 0 : uint8_t(body[0]), text_);
    ByteCursor c{body};
    if (info_.SyltEntries.empty()) info_.SyltEntries.emplace_back();  // the spare entry
    firstOfFrame_ = info_.SyltEntries.size() - 1;
    if (encoding.wide()) {
      le_ = encoding.littleEndianStart();
      info_.SyltEncoding = text_.lyrics.resolvedFor({});
      syllables16(c, descriptor16(c, 6));
    } else {
      syllables8(c, encoding);
    }
    finish();
  }

 private:
  size_t descriptor16(const ByteCursor& c, size_t i) {
    size_t end = i;
    while (end + 1 < c.size() && !(c.at(end) == 0 && c.at(end + 1) == 0)) end += 2;
    info_.SyltDescriptor = i < c.size() ? decodeUtf16(c.slice(i, end - i), le_) : QString();
    return end + 2;
  }

  // The syllables are taken first and decoded after: Detect reads them all together.
  void syllables8(const ByteCursor& c, const Encoding& encoding) {
    std::optional<std::string_view> descriptor;  // none in a frame that ends before it
    size_t i = c.size();
    if (c.size() > 6) {
      size_t z = c.data.find('\0', 6);
      if (z == std::string_view::npos) z = c.size();
      descriptor = c.slice(6, z - 6);
      i = z + 1;
    }
    struct Piece {
      bool lineFeed = false;
      std::string text;
      uint32_t stamp = 0;
    };
    std::vector<Piece> pieces;
    std::string all;
    std::string current;
    while (i + 1 < c.size()) {
      const uint8_t b = c.at(i);
      if (b == 10) {
        pieces.push_back({true, {}, 0});
        ++i;
      } else if (b != 0) {
        current.push_back(char(b));
        ++i;
      } else {
        if (!c.has(i + 1, 4)) break;  // a time stamp cut off by the frame's end: no syllable
        all += current + '\n';
        pieces.push_back({false, std::move(current), c.be32(i + 1)});
        current.clear();
        i += 5;
      }
    }
    const LyricEncoding lyrics = text_.lyrics.resolvedFor(encoding.byte == 0 ? all : "");
    info_.SyltEncoding = lyrics;
    if (descriptor) info_.SyltDescriptor = decodeLyric8(encoding, lyrics, *descriptor);
    for (const Piece& p : pieces) {
      if (p.lineFeed)
        lineFeed();
      else
        add(p.stamp, decodeLyric8(encoding, lyrics, p.text));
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
  const FrameText& text_;
  size_t firstOfFrame_ = 0;
  std::vector<size_t> beganLine_;
  bool newLine_ = false;
  bool sawLineFeed_ = false;
  bool le_ = true;
};

}  // namespace

void appendItem(QString& list, const QString& item) {
  if (list.isEmpty())
    list = item;
  else
    list += QLatin1Char('|') + item;
}

std::string withoutUnsync(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (uint8_t(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) ++i;
  }
  return out;
}

std::optional<uint32_t> synchsafe(const ByteCursor& c, size_t offset) {
  if (!c.has(offset, 4)) return std::nullopt;
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    const uint8_t b = c.at(offset + k);
    if (b & 0x80) return std::nullopt;
    v = (v << 7) | b;
  }
  return v;
}

bool isFrameId(std::string_view id) {
  for (char ch : id)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return false;
  return !id.empty();
}

bool decodeFrame(std::string_view id, std::string_view body, ID3TagInfo& info,
                 const FrameText& frameText) {
  const Encoding encoding(uint8_t(body[0]), frameText);
  const std::string_view text = body.substr(1);
  bool le = encoding.littleEndianStart();
  auto plain = [&] { return withoutTrailingZeros(decodeText(encoding, text, le)); };

  // ID3v2.4 keeps the year at the start of its recording time.
  static const std::array<std::pair<const char*, QString ID3TagInfo::*>, 12> kTextFrames = {{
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
      {"TDRC", &ID3TagInfo::Year},
  }};
  for (const auto& [name, field] : kTextFrames) {
    if (id == name && (frameText.major == 4 || id != "TDRC")) {
      info.*field = id == "TDRC" ? plain().left(4) : plain();  // yyyy-MM-dd…: the year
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
    if (encoding.wide()) {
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
    // Detect reads the lyrics after the language code.
    const LyricEncoding lyrics = frameText.lyrics.resolvedFor(
        encoding.byte == 0 ? text.substr(std::min<size_t>(3, text.size())) : "");
    const QStringList pieces = textPieces(text, encoding, 3, &lyrics);
    if (pieces.size() == 2)
      info.Lyrics = pieces[1];
    else if (pieces.size() == 3)
      info.Lyrics = pieces[1] + QStringLiteral("\r\n") + pieces[2];
    return true;
  }
  if (id == "SYLT") {
    SyltParser(info, frameText).parse(body);
    return true;
  }
  if (id == "APIC") {
    size_t mimeEnd = text.find('\0');
    uint8_t type = 0;
    QString description;
    if (mimeEnd != std::string_view::npos && mimeEnd + 1 < text.size()) {
      type = uint8_t(text[mimeEnd + 1]);
      const std::string_view rest = text.substr(mimeEnd + 2);
      if (encoding.wide())
        description = decodeUtf16(splitAtZeroUnits(rest)[0], le);
      else
        description = decode8(encoding, splitAtZeroBytes(rest)[0]);
    }
    appendItem(info.PictureTypes, modID3V230Reader::PictureTypeName(type));
    appendItem(info.PictureDescriptions, description);
    return true;
  }

  std::string other(text);
  for (char& ch : other)
    if (ch == '\0') ch = ' ';
  appendItem(info.OtherFrames, QLatin1Char('"') +
                                   QString::fromLatin1(id.data(), qsizetype(id.size())) +
                                   QStringLiteral("\"=") + decodeFileText(other));
  return true;
}

}  // namespace quorvel::tags::id3
