/*
 * Checks the conversions between file bytes and QString. Bytes that form valid UTF-8 decode as
 * such, and others fall back to cp1252 for the whole text. Encoding goes the other way, with a
 * question mark for each character cp1252 lacks, and upper-casing must map one character to one.
 */
#include "common/text_codec.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(TextCodec, DecodesUtf8WhenValidElseCp1252) {
  struct Case {
    std::string bytes;
    QString expected;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA8 bello", QString::fromUtf8("è bello")},
      {"\xE8 bello", QString::fromUtf8("è bello")},       // Latin-1 byte, not UTF-8
      {"\x93quoted\x94", QString::fromUtf8("“quoted”")},  // cp1252 quotes
      {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
      {"\xEF\xBB\xBFwith bom", "with bom"},
      {"\xC0\x80", QString::fromUtf16(u"\u00C0\u20AC")},            // overlong: not UTF-8
      {"\xED\xA0\x80", QString::fromUtf16(u"\u00ED\u00A0\u20AC")},  // surrogate: not UTF-8
      {"cut \xE2\x82", QString::fromUtf16(u"cut \u00E2\u201A")},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeFileText(c.bytes), c.expected) << c.bytes;
}

TEST(TextCodec, EncodesCp1252AndRoundTrips) {
  const QString text = QString::fromUtf8("Però “sì” €5 ñ");
  const QByteArray bytes = encodeCp1252(text);
  // The literal is split after \x80 because a hex escape takes in every hex digit that follows, so
  // the 5 would join it.
  EXPECT_EQ(bytes, QByteArray("Per\xF2 \x93s\xEC\x94 \x80"
                              "5 \xF1"));
  EXPECT_EQ(decodeCp1252(std::string_view(bytes.constData(), bytes.size())), text);
  EXPECT_EQ(encodeCp1252(QString::fromUtf8("日本")), QByteArray("??"));
}

TEST(TextCodec, UpperCaseKeepsLength) {
  // Full case mapping would turn ß into SS and lengthen the text.
  EXPECT_EQ(upperOneToOne(QString::fromUtf8("straße ciào")), QString::fromUtf8("STRAßE CIÀO"));
}
