// Tag lyrics in a country's code page: SYLT and USLT text in encoding 0 and the Lyrics3
// lyrics, decoded with the song's chosen encoding and with Detect; the other texts of the
// tags keep the standard rule.
#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "lyric_samples.h"
#include "tag_bytes.h"
#include "tags/id3v230_reader.h"
#include "tags/mp3_info.h"
#include "tags/sylt_lyrics.h"

using namespace quorvel;
using namespace tagtest;
using quorvel::testing::inCodePage;
using quorvel::testing::LyricSample;

namespace {

LyricEncoding named(const char* name) {
  return LyricEncoding::fromName(QLatin1String(name)).value();
}

// Each line of the sample as one syllable, every one after the first on a new line.
Syllables syllablesOf(const LyricSample& s) {
  Syllables out;
  uint32_t t = 1000;
  for (const char* line : s.lines) {
    out.push_back({(out.empty() ? "" : "\n") + inCodePage(s, line), t});
    t += 2000;
  }
  return out;
}

QStringList linesOf(const LyricSample& s) {
  QStringList out{QString()};
  for (const char* line : s.lines) out << upperOneToOne(QString::fromUtf8(line));
  return out;
}

const LyricSample* samples[] = {&quorvel::testing::russianCp1251(),
                                &quorvel::testing::japaneseShiftJis(),
                                &quorvel::testing::chineseGbk()};

}  // namespace

TEST(ChosenEncoding, SyltSyllablesInACodePage) {
  for (const LyricSample* s : samples) {
    SCOPED_TRACE(s->codePage);
    const std::string v23 = tag(frame("SYLT", syltBody(syllablesOf(*s), "lyrics")));
    const std::string v24 = tag(frame24("SYLT", syltBody(syllablesOf(*s), "lyrics")), 4);
    for (const std::string& file : {v23, v24}) {
      for (const LyricEncoding& choice : {named(s->codePage), LyricEncoding::detect()}) {
        ID3TagInfo info;
        modID3V230Reader::ReadID3TagBytes(file, info, {}, choice);
        EXPECT_EQ(info.SyltEncoding.name(), s->codePage) << choice.name().toStdString();
        EXPECT_EQ(sylt::buildTimeline(info.SyltEntries).Lines, linesOf(*s));
      }
      // The standard rule reads what it always read: each syllable as Windows-1252.
      ID3TagInfo standard;
      modID3V230Reader::ReadID3TagBytes(file, standard);
      EXPECT_TRUE(standard.SyltEncoding.isStandard());
      EXPECT_EQ(standard.SyltEntries[1].Syllable,
                "/" + decodeFileText(inCodePage(*s, s->lines[1])));
    }
  }
}

TEST(ChosenEncoding, OnlyTheEightBitLyricTextsTakeTheChoice) {
  const LyricSample& ru = quorvel::testing::russianCp1251();
  const std::string line = inCodePage(ru, ru.lines[0]);
  const std::string frames =
      frame("TIT2", std::string(1, '\0') + line) + frame("USLT", "\0eng\0"_b + line) +
      frame("SYLT",
            syltBodyEncoded(1, utf16leWithBom(u"d"), {{utf16leWithBom(u"\u00E9t\u00E9"), 5}}));
  ID3TagInfo info;
  modID3V230Reader::ReadID3TagBytes(tag(frames), info, {}, named("CP1251"));
  EXPECT_EQ(info.Lyrics, QString::fromUtf8(ru.lines[0]));
  EXPECT_EQ(info.Title, decodeFileText(line));  // a title is no lyric
  ASSERT_EQ(info.SyltEntries.size(), 2u);
  EXPECT_EQ(info.SyltEntries[0].Syllable, QString::fromUtf8("été"));  // UTF-16 stays UTF-16

  // Detect finds the lyrics of a USLT frame on their own.
  std::string many;
  for (const char* l : ru.lines) many += inCodePage(ru, l) + "\n";
  ID3TagInfo detected;
  modID3V230Reader::ReadID3TagBytes(tag(frame24("USLT", "\0eng\0"_b + many), 4), detected, {},
                                    LyricEncoding::detect());
  EXPECT_TRUE(detected.Lyrics.startsWith(QString::fromUtf8(ru.lines[0])));
}

TEST(ChosenEncoding, Lyrics3LyricsInACodePage) {
  for (const LyricSample* s : samples) {
    SCOPED_TRACE(s->codePage);
    std::string lyrics;
    for (const char* line : s->lines) lyrics += "[00:01]" + inCodePage(*s, line) + "\r\n";
    const std::string title = inCodePage(*s, s->lines[0]).substr(0, 30);
    const std::string file =
        std::string(400, '\xAA') + lyrics3({{"IND", "10"}, {"LYR", lyrics}}) + v1({.title = title});
    QString want;
    for (const char* line : s->lines)
      want += QStringLiteral("[00:01]") + QString::fromUtf8(line) + QStringLiteral("\r\n");
    for (const LyricEncoding& choice : {named(s->codePage), LyricEncoding::detect()}) {
      const Mp3Info info = mMP3::ReadMp3InfoBytes(file, choice);
      EXPECT_TRUE(info.Lyrics3Read);
      EXPECT_EQ(info.Lyrics3Text, want);
      EXPECT_EQ(info.Lyrics3Encoding.name(), s->codePage);
      EXPECT_EQ(info.Title, mMP3::ReadMp3InfoBytes(file).Title);  // ID3v1 is no lyric
    }
    const Mp3Info standard = mMP3::ReadMp3InfoBytes(file);
    EXPECT_EQ(standard.Lyrics3Text.toStdU16String(), decodeFileText(lyrics).toStdU16String());
  }
}
