// MIDI karaoke songs whose lyric events are in a country's code page: the timeline the load
// builds and the LRC lines the creator writes, with each explicit choice and with Detect.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/text_codec.h"
#include "lyric_samples.h"
#include "midi/karaoke_load.h"
#include "midi/lrc_creator.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel {
namespace {

using testing::LyricSample;

const LyricSample* const kSamples[] = {&testing::russianCp1251(), &testing::japaneseShiftJis(),
                                       &testing::chineseGbk()};

class MidiLyricEncoding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BASS_Init(0, 44100, 0, nullptr, nullptr); }
  static void TearDownTestSuite() { BASS_Free(); }

  QString write(const LyricSample& s) {
    const QString path = dir_.filePath(QString::fromLatin1(s.codePage) + ".kar");
    const std::vector<uint8_t> bytes = testing::karaokeSong(s);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
  }

  static QStringList upperLines(const LyricSample& s) {
    QStringList out;
    for (const char* line : s.lines) out << upperOneToOne(QString::fromUtf8(line));
    return out;
  }

  QTemporaryDir dir_;
};

TEST_F(MidiLyricEncoding, LoadDecodesTheEventsWithTheChoiceOrWhatDetectFinds) {
  for (const LyricSample* s : kSamples) {
    SCOPED_TRACE(s->codePage);
    const QString song = write(*s);
    for (const LyricEncoding& choice :
         {*LyricEncoding::fromName(QLatin1String(s->codePage)), LyricEncoding::detect()}) {
      const KaraokeLoad load = GetKaraoke(song, {}, choice);
      ASSERT_TRUE(load.Words.Timeline.Ready);
      EXPECT_EQ(load.Words.Encoding.name(), s->codePage);
      EXPECT_EQ(load.Words.Timeline.Lines.mid(1), upperLines(*s));
      EXPECT_EQ(load.Words.Timeline.LineTexts, load.Words.Timeline.Lines);
    }
    // Standard reads each event as it always did: Windows-1252 when it is no UTF-8.
    const KaraokeLoad standard = GetKaraoke(song);
    EXPECT_TRUE(standard.Words.Encoding.isStandard());
    const std::string first = testing::inCodePage(*s, testing::syllablesOf(s->lines[0])[0]);
    EXPECT_EQ(standard.Words.Timeline.Units[1].Text, upperOneToOne(decodeFileText(first)));
  }
}

TEST_F(MidiLyricEncoding, LrcCreatorWritesTheDecodedLinesInUtf8) {
  for (const LyricSample* s : kSamples) {
    SCOPED_TRACE(s->codePage);
    const QString song = write(*s);
    const LrcLines lines = readLrcLines(song, 1.0f, LyricEncoding::detect());
    ASSERT_TRUE(lines.Read);
    EXPECT_EQ(lines.Encoding.name(), s->codePage);
    ASSERT_EQ(lines.Lines.size(), s->lines.size());
    QStringList texts;
    for (const LrcLine& l : lines.Lines) texts << l.Text;
    EXPECT_EQ(texts, upperLines(*s));
    // Written in UTF-8, which the player's standard rule reads back as these letters.
    const QByteArray file = lrcFileBytes(lines.Lines, lines.Encoding);
    EXPECT_TRUE(decodeFileText(file).contains(upperLines(*s)[1]));

    // The standard rule writes Windows-1252 as before.
    const LrcLines standard = readLrcLines(song, 1.0f);
    EXPECT_EQ(lrcFileBytes(standard.Lines), lrcFileBytes(standard.Lines, LyricEncoding()));
    EXPECT_FALSE(isValidUtf8(lrcFileBytes(standard.Lines).toStdString()));
  }
}

}  // namespace
}  // namespace quorvel
