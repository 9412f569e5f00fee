#include "common/lyric_encoding.h"

#include <iconv.h>
#include <uchardet.h>

#include <QSet>
#include <array>
#include <cerrno>
#include <memory>

#include "common/text_codec.h"

namespace quorvel {
namespace {

struct Entry {
  const char* name;
  const char* iconvName;  // empty for Standard and Detect
  const char* script;
  int group;
  const char* aliases;  // space-separated, in the folded form of fold()
};

// Shift-JIS decodes as CP932, the Windows form karaoke files were written in: glibc's
// SHIFT_JIS turns the backslash, a line break mark of MIDI lyrics, into a yen sign.
constexpr std::array kEntries = {
    Entry{"Standard", "", "", 0, "DEFAULT"},
    Entry{"Detect", "", "", 0, "AUTO AUTODETECT"},
    Entry{"CP1250", "WINDOWS-1250", "Central European", 1, "WINDOWS1250 WIN1250 MSEE"},
    Entry{"CP1251", "WINDOWS-1251", "Cyrillic", 1, "WINDOWS1251 WIN1251 MSCYRL"},
    Entry{"CP1252", "WINDOWS-1252", "Western European", 1, "WINDOWS1252 WIN1252 MSANSI"},
    Entry{"CP1253", "WINDOWS-1253", "Greek", 1, "WINDOWS1253 WIN1253 MSGREEK"},
    Entry{"CP1254", "WINDOWS-1254", "Turkish", 1, "WINDOWS1254 WIN1254 MSTURK"},
    Entry{"KOI8-R", "KOI8-R", "Russian", 1, ""},
    Entry{"Shift-JIS", "CP932", "Japanese", 1, "SJIS CP932 MS932 WINDOWS31J MSKANJI"},
    Entry{"GBK", "GBK", "Simplified Chinese", 1, "CP936 GB2312 EUCCN"},
    Entry{"Big5", "BIG5", "Traditional Chinese", 1, "CP950 BIGFIVE"},
    Entry{"EUC-KR", "EUC-KR", "Korean", 1, "KSC5601"},
    Entry{"TIS-620", "TIS-620", "Thai", 1, ""},
    Entry{"ISO-8859-1", "ISO-8859-1", "Western European", 2, "LATIN1 L1"},
    Entry{"ISO-8859-2", "ISO-8859-2", "Central European", 2, "LATIN2 L2"},
    Entry{"ISO-8859-3", "ISO-8859-3", "South European", 2, "LATIN3 L3"},
    Entry{"ISO-8859-4", "ISO-8859-4", "North European", 2, "LATIN4 L4"},
    Entry{"ISO-8859-5", "ISO-8859-5", "Cyrillic", 2, ""},
    Entry{"ISO-8859-6", "ISO-8859-6", "Arabic", 2, ""},
    Entry{"ISO-8859-7", "ISO-8859-7", "Greek", 2, ""},
    Entry{"ISO-8859-8", "ISO-8859-8", "Hebrew", 2, ""},
    Entry{"ISO-8859-9", "ISO-8859-9", "Turkish", 2, "LATIN5 L5"},
    Entry{"ISO-8859-10", "ISO-8859-10", "Nordic", 2, "LATIN6 L6"},
    Entry{"ISO-8859-11", "ISO-8859-11", "Thai", 2, ""},
    Entry{"ISO-8859-13", "ISO-8859-13", "Baltic", 2, "LATIN7 L7"},
    Entry{"ISO-8859-14", "ISO-8859-14", "Celtic", 2, "LATIN8 L8"},
    Entry{"ISO-8859-15", "ISO-8859-15", "Western European", 2, "LATIN9"},
    Entry{"ISO-8859-16", "ISO-8859-16", "South-Eastern European", 2, "LATIN10"},
    Entry{"CP1255", "WINDOWS-1255", "Hebrew", 3, "WINDOWS1255 WIN1255"},
    Entry{"CP1256", "WINDOWS-1256", "Arabic", 3, "WINDOWS1256 WIN1256"},
    Entry{"CP1257", "WINDOWS-1257", "Baltic", 3, "WINDOWS1257 WIN1257"},
    Entry{"CP1258", "WINDOWS-1258", "Vietnamese", 3, "WINDOWS1258 WIN1258"},
    Entry{"CP866", "IBM866", "Cyrillic (DOS)", 3, "IBM866 866"},
    Entry{"CP874", "CP874", "Thai (Windows)", 3, "WINDOWS874"},
    Entry{"KOI8-U", "KOI8-U", "Ukrainian", 3, ""},
    Entry{"EUC-JP", "EUC-JP", "Japanese (EUC)", 3, ""},
    Entry{"GB18030", "GB18030", "Chinese (GB18030)", 3, ""},
    Entry{"CP949", "CP949", "Korean (Windows)", 3, "UHC"},
};

// Names compared without regard to case, "-", "_", "." and spaces.
QString fold(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c != u'-' && c != u'_' && c != u'.' && c != u' ') out += c.toUpper();
  return out;
}

// A conversion of bytes and how many of them the code page had no character for.
struct Decoded {
  QString text;
  int badBytes = 0;
};

Decoded convert(const char* iconvName, std::string_view bytes) {
  Decoded d;
  const iconv_t cd = iconv_open("UTF-16LE", iconvName);
  if (cd == iconv_t(-1)) {
    d.text = decodeFileText(bytes);
    d.badBytes = int(bytes.size());
    return d;
  }
  std::u16string units;
  units.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  std::array<char, 4096> buf{};
  auto take = [&](const char* end) {
    for (const char* p = buf.data(); p + 1 < end; p += 2)
      units.push_back(char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)));
  };
  while (inLeft > 0) {
    char* out = buf.data();
    size_t outLeft = buf.size();
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    take(out);
    if (r != size_t(-1) || errno == E2BIG) continue;
    // A byte with no character, or a sequence cut off by the end: one U+FFFD, on past it.
    units.push_back(u'\uFFFD');
    ++d.badBytes;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* out = buf.data();
  size_t outLeft = buf.size();
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  take(out);
  iconv_close(cd);
  d.text = QString::fromUtf16(units.data(), qsizetype(units.size()));
  return d;
}

// The entries iconv can decode here, in table order.
const std::vector<int>& usable() {
  static const std::vector<int> list = [] {
    std::vector<int> out;
    for (int i = 0; i < int(kEntries.size()); ++i) {
      if (!*kEntries[size_t(i)].iconvName) {
        out.push_back(i);
        continue;
      }
      const iconv_t cd = iconv_open("UTF-16LE", kEntries[size_t(i)].iconvName);
      if (cd == iconv_t(-1)) continue;
      iconv_close(cd);
      out.push_back(i);
    }
    return out;
  }();
  return list;
}

std::optional<int> indexOf(const QString& name) {
  const QString f = fold(name);
  if (f.isEmpty()) return std::nullopt;
  for (int i : usable()) {
    const Entry& e = kEntries[size_t(i)];
    if (fold(QLatin1String(e.name)) == f) return i;
    for (const QString& a : QString::fromLatin1(e.aliases).split(u' ', Qt::SkipEmptyParts))
      if (a == f) return i;
  }
  return std::nullopt;
}

bool hasC1Bytes(std::string_view bytes) {
  for (char ch : bytes)
    if (uint8_t(ch) >= 0x80 && uint8_t(ch) <= 0x9F) return true;
  return false;
}

// uchardet (0.0.7) often names Mac Cyrillic for Windows-1251 text and KOI8-R for capitals in
// Windows-1251, since these share most letters at shifted places. The Cyrillic code page
// under which the most common Russian letters make up most of the text is the one meant.
std::optional<int> likeliestCyrillic(std::string_view bytes) {
  static const QString common = QStringLiteral("оеаинтсрвл");
  std::optional<int> best;
  double bestScore = 0;
  for (const char* name : {"CP1251", "KOI8-R", "CP866", "ISO-8859-5"}) {
    const std::optional<int> i = indexOf(QLatin1String(name));
    if (!i) continue;
    const QString text = convert(kEntries[size_t(*i)].iconvName, bytes).text.toLower();
    int letters = 0, often = 0;
    for (QChar c : text) {
      if (c.unicode() < 0x0400 || c.unicode() > 0x04FF) continue;
      ++letters;
      if (common.contains(c)) ++often;
    }
    const double score = letters ? double(often) / letters : 0;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// The ISO 8859 code pages have control characters at 80..9F where the Windows code page of
// the same script has letters and quotes; bytes there mean the Windows one.
std::optional<int> windowsSibling(const QString& folded) {
  static const std::array<std::pair<const char*, const char*>, 9> kSiblings = {{
      {"ISO88591", "CP1252"},
      {"ISO885915", "CP1252"},
      {"ISO88592", "CP1250"},
      {"ISO88596", "CP1256"},
      {"ISO88597", "CP1253"},
      {"ISO88598", "CP1255"},
      {"ISO88599", "CP1254"},
      {"ISO885911", "CP874"},
      {"ISO885913", "CP1257"},
  }};
  for (const auto& [iso, windows] : kSiblings)
    if (folded == QLatin1String(iso)) return indexOf(QLatin1String(windows));
  return std::nullopt;
}

// Fewer letters outside ASCII than this tell the detector too little to go by.
constexpr int kFewestHighBytes = 8;

std::optional<int> detected(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::nullopt;  // ASCII or UTF-8: the standard rule reads it
  int high = 0;
  for (char ch : bytes) high += uint8_t(ch) >= 0x80;
  if (high < kFewestHighBytes) return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> ud(
      uchardet_new(), uchardet_delete);
  if (!ud || uchardet_handle_data(ud.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  uchardet_data_end(ud.get());
  const QString folded = fold(QLatin1String(uchardet_get_charset(ud.get())));
  if (folded.isEmpty()) return std::nullopt;  // not sure

  static const QSet<QString> kCyrillic = {
      QStringLiteral("WINDOWS1251"), QStringLiteral("KOI8R"),  QStringLiteral("MACCYRILLIC"),
      QStringLiteral("IBM866"),      QStringLiteral("IBM855"), QStringLiteral("ISO88595")};
  std::optional<int> i;
  if (kCyrillic.contains(folded))
    i = likeliestCyrillic(bytes);
  else if (folded == QLatin1String("GB18030") &&
           convert(kEntries[size_t(*indexOf(QStringLiteral("GBK")))].iconvName, bytes).badBytes ==
               0)
    i = indexOf(QStringLiteral("GBK"));  // the two-byte songs GB18030 extends
  else if (hasC1Bytes(bytes) && windowsSibling(folded))
    i = windowsSibling(folded);
  else
    i = indexOf(folded);
  // A code page under which some bytes are no characters is not the song's.
  if (!i || kEntries[size_t(*i)].group == 0 ||
      convert(kEntries[size_t(*i)].iconvName, bytes).badBytes > 0)
    return std::nullopt;
  return i;
}

}  // namespace

LyricEncoding LyricEncoding::detect() {
  return LyricEncoding(1);
}

std::optional<LyricEncoding> LyricEncoding::fromName(const QString& name) {
  if (const std::optional<int> i = indexOf(name)) return LyricEncoding(*i);
  return std::nullopt;
}

const std::vector<LyricEncoding>& LyricEncoding::all() {
  static const std::vector<LyricEncoding> list = [] {
    std::vector<LyricEncoding> out;
    for (int i : usable()) out.push_back(LyricEncoding(i));
    return out;
  }();
  return list;
}

QStringList LyricEncoding::names() {
  QStringList out;
  for (const LyricEncoding& e : all()) out << e.name();
  return out;
}

QString LyricEncoding::name() const {
  return QLatin1String(kEntries[size_t(index_)].name);
}

QString LyricEncoding::script() const {
  return QLatin1String(kEntries[size_t(index_)].script);
}

int LyricEncoding::menuGroup() const {
  return kEntries[size_t(index_)].group;
}

QString LyricEncoding::decode(std::string_view bytes) const {
  const Entry& e = kEntries[size_t(index_)];
  if (!*e.iconvName) return decodeFileText(bytes);
  return convert(e.iconvName, bytes).text;
}

LyricEncoding LyricEncoding::resolvedFor(std::string_view lyricBytes) const {
  if (!isDetect()) return *this;
  const std::optional<int> i = detected(lyricBytes);
  return i ? LyricEncoding(*i) : LyricEncoding();
}

}  // namespace quorvel
