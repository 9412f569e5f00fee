/*
 * Pins down how lyric bytes become text: encodings looked up by name, code pages decoded, and the
 * Detect choice turned into a concrete code page. Detect works in two steps: resolvedFor studies
 * the bytes and returns an encoding, whose decode then reads them; decode called directly on
 * Detect follows the standard rule. The samples are UTF-8 lines that inCodePage converts, so input
 * and expected text come from the same string.
 */
#include "common/lyric_encoding.h"

#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "lyric_samples.h"

using namespace quorvel;
using quorvel::testing::inCodePage;
using quorvel::testing::LyricSample;

namespace {

// An unknown name fails the test but still returns the default encoding, so the caller can go on;
// ASSERT is not possible in a function that returns a value.
LyricEncoding named(const char* name) {
  const auto e = LyricEncoding::fromName(QLatin1String(name));
  EXPECT_TRUE(e) << name;
  return e.value_or(LyricEncoding());
}

std::string joined(const LyricSample& s) {
  std::string out;
  for (const char* line : s.lines) out += inCodePage(s, line) + "\r\n";
  return out;
}

}  // namespace

TEST(LyricEncoding, NamesReadWithoutRegardToCaseAndWithTheirAliases) {
  struct Case {
    const char* given;
    const char* name;
  } cases[] = {
      {"standard", "Standard"},      {"DETECT", "Detect"},         {"cp1251", "CP1251"},
      {"Windows-1251", "CP1251"},    {"win1250", "CP1250"},        {"shift_jis", "Shift-JIS"},
      {"SJIS", "Shift-JIS"},         {"cp932", "Shift-JIS"},       {"latin1", "ISO-8859-1"},
      {"iso8859-15", "ISO-8859-15"}, {"ISO_8859-5", "ISO-8859-5"}, {"big5", "Big5"},
      {"koi8r", "KOI8-R"},           {"tis620", "TIS-620"},        {"gb2312", "GBK"},
      {" euc kr ", "EUC-KR"}};
  // Case, spaces, hyphens and underscores do not count: " euc kr " finds EUC-KR. GB2312 leads to
  // GBK, which extends it.
  for (const Case& c : cases) EXPECT_EQ(named(c.given).name(), c.name) << c.given;
  // CP12510 would slip through a lookup that compared only the beginning of a name.
  for (const char* bad : {"", "klingon", "CP12510", "ISO-8859-12", "UTF-8"})
    EXPECT_FALSE(LyricEncoding::fromName(QLatin1String(bad))) << bad;

  const QStringList names = LyricEncoding::names();
  ASSERT_GE(names.size(), 25);
  EXPECT_EQ(names.mid(0, 2), (QStringList{"Standard", "Detect"}));
  // What the list offers must read back as itself, or a choice stored by name would come back as
  // another.
  for (const QString& n : names) EXPECT_EQ(LyricEncoding::fromName(n)->name(), n);
  // Every code page the choices promise is there.
  for (const char* n : {"CP1250", "CP1251", "CP1253", "CP1254", "KOI8-R", "Shift-JIS", "GBK",
                        "Big5", "TIS-620", "ISO-8859-1", "ISO-8859-11", "ISO-8859-16"})
    EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
  EXPECT_TRUE(LyricEncoding().isStandard());
  EXPECT_TRUE(LyricEncoding::detect().isDetect());
}

TEST(LyricEncoding, CodePagesDecodeTheirBytes) {
  // In the Big5 row the last byte, 0x47, is also an ASCII "G": the decoder must take it as the
  // second half of a character. A truncated pair gives one U+FFFD and keeps the text before it.
  struct Case {
    const char* encoding;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", "Привет, мир!"},
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"CP1250", "\xAF\xF3\xB3\xE6 g\xEA\x9Cl\xB9", "Żółć gęślą"},
      {"CP1253", "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
      {"CP1254", "\xDEi\xF0", "Şiğ"},
      // The backslash and the tilde stay themselves: a backslash starts a lyric line.
      {"Shift-JIS", "\\\x82\xB3\x82\xAD\x82\xE7~", "\\さくら~"},
      {"GBK", "\xD4\xC2\xC1\xC1", "月亮"},
      {"Big5", "\xA4\xEB\xAB\x47", "月亮"},
      {"TIS-620", "\xC5\xCD\xC2", "ลอย"},
      {"ISO-8859-5", "\xBF\xE0\xD8", "При"},
      {"ISO-8859-1", "caf\xE9", "café"},
      // A byte the code page has no character for, and a two-byte character cut off.
      {"CP1253",
       "a\xAA"
       "b",
       "a\uFFFDb"},
      {"Shift-JIS", "ok\x82", "ok\uFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(named(c.encoding).decode(c.bytes), QString::fromUtf8(c.text)) << c.encoding;
}

TEST(LyricEncoding, StandardAndUnresolvedDetectKeepTheStandardRule) {
  for (const std::string_view bytes :
       {"plain", "\xC3\xA8 bello", "\xE8 bello", "\x81\x8D\x90", "\xEF\xBB\xBFwith bom", ""}) {
    EXPECT_EQ(LyricEncoding().decode(bytes), decodeFileText(bytes)) << std::string(bytes);
    EXPECT_EQ(LyricEncoding::detect().decode(bytes), decodeFileText(bytes)) << std::string(bytes);
  }
  // Only Detect looks at the bytes. An explicit choice stays as it is even where it does not fit,
  // here KOI8-R for CP1251 text.
  const std::string cp1251 = joined(quorvel::testing::russianCp1251());
  EXPECT_EQ(LyricEncoding().resolvedFor(cp1251), LyricEncoding());
  EXPECT_EQ(named("KOI8-R").resolvedFor(cp1251).name(), "KOI8-R");
}

TEST(LyricEncoding, DetectFindsTheCodePageOfAFewLines) {
  using namespace quorvel::testing;
  const LyricSample polish{"CP1250",
                           "WINDOWS-1250",
                           {"Płonie ognisko i szumią knieje", "Drużynowy jest wśród nas",
                            "Opowiada starą gawędę", "Bo dziś nasz ostatni raz"}};
  // The same Russian lines in the other Cyrillic code page, so only the byte values can tell the
  // two apart.
  const LyricSample russianKoi8{"KOI8-R", "KOI8-R", russianCp1251().lines};
  // Capitals are the hard case: KOI8-R keeps its small letters where CP1251 has its capitals, in
  // C0 to DF, so this text looks like lower-case KOI8-R.
  const LyricSample russianCaps{
      "CP1251",
      "WINDOWS-1251",
      {"ОЙ, ТО НЕ ВЕЧЕР, ТО НЕ ВЕЧЕР", "МНЕ МАЛЫМ-МАЛО СПАЛОСЬ", "ОХ, ДА ВО СНЕ ПРИВИДЕЛОСЬ"}};
  const LyricSample chineseBig5{
      "Big5", "BIG5", {"月亮代表我的心", "你問我愛你有多深", "我愛你有幾分", "我的情也真"}};
  for (const LyricSample* s : {&russianCp1251(), &russianKoi8, &russianCaps, &japaneseShiftJis(),
                               &chineseGbk(), &chineseBig5, &polish}) {
    const std::string bytes = joined(*s);
    const LyricEncoding found = LyricEncoding::detect().resolvedFor(bytes);
    EXPECT_EQ(found.name(), s->codePage) << s->lines.front();
    // Checks the decoding as well as the name: the encoding found from all the lines must restore
    // the first one.
    EXPECT_EQ(found.decode(inCodePage(*s, s->lines.front())), QString::fromUtf8(s->lines.front()));
  }
  // What the standard rule reads already, and bytes too few to tell, stay Standard.
  for (const std::string& bytes :
       {std::string("plain ASCII words\r\n"), std::string("\xD0\x9E\xD0\xB9, UTF-8"), std::string(),
        std::string("\xFF"), std::string("caf\xE9 cr\xE8me")})
    EXPECT_TRUE(LyricEncoding::detect().resolvedFor(bytes).isStandard()) << bytes;
}
