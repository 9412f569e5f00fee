// LRC files in a country's code page, read with each explicit choice and with Detect.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/text_codec.h"
#include "lyric_samples.h"
#include "lyrics/timed_text.h"

namespace quorvel {
namespace {

using testing::LyricSample;

// Writes one LRC file per sample in its own code page, then reads it back three ways: with the
// code page named, with Detect, and with the Standard default.
TEST(LrcLyricEncoding, ReadWithTheChoiceOrWhatDetectFinds) {
  QTemporaryDir dir;
  for (const LyricSample* s :
       {&testing::russianCp1251(), &testing::japaneseShiftJis(), &testing::chineseGbk()}) {
    SCOPED_TRACE(s->codePage);
    // The tag ends in CRLF and the timed lines in LF, so both line ends occur in one file. Being
    // first in the file, it is also what the Standard check compares.
    std::string bytes = "[ar:" + testing::inCodePage(*s, s->lines[0]) + "]\r\n";
    QStringList want;
    int second = 1;
    for (const char* line : s->lines) {
      // The fixed "0" before the counter keeps the stamp at two digits only up to second 9, so a
      // sample can hold at most nine lines.
      bytes += "[00:0" + std::to_string(second++) + ".00]" + testing::inCodePage(*s, line) + "\n";
      // The timeline gives its lines in upper case, so the wanted text is raised the same way.
      want << upperOneToOne(QString::fromUtf8(line));
    }
    const QString path = dir.filePath(QString::fromLatin1(s->codePage) + ".lrc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();

    for (const LyricEncoding& choice :
         {*LyricEncoding::fromName(QLatin1String(s->codePage)), LyricEncoding::detect()}) {
      LyricEncoding used;
      const std::optional<QString> text = Chargement_Paroles(path, nullptr, choice, &used);
      ASSERT_TRUE(text);
      EXPECT_EQ(used.name(), s->codePage);
      LyricTimeline tl;
      ASSERT_TRUE(Show_Lyrics(trimSpaces(*text), tl));
      EXPECT_EQ(tl.Lines.mid(1), want);
    }
    // Standard: the whole file as Windows-1252, as before.
    LyricEncoding used = LyricEncoding::detect();
    const std::optional<QString> standard = Chargement_Paroles(path, nullptr, {}, &used);
    ASSERT_TRUE(standard);
    EXPECT_TRUE(used.isStandard());
    EXPECT_TRUE(
        standard->startsWith("[ar:" + decodeFileText(testing::inCodePage(*s, s->lines[0]))));
  }
}

}  // namespace
}  // namespace quorvel
