// quorvel-cli lyrics, info, lrc and print with --encoding: songs whose lyrics are in a
// country's code page decoded with the name given or what Detect finds, the JSON saying
// which; without the option nothing changes, and an unknown name is a usage error.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "cli_test_support.h"
#include "common/text_codec.h"
#include "lyric_samples.h"
#include "song_files.h"

namespace quorvel::cli::testing {
namespace {

using quorvel::testing::inCodePage;
using quorvel::testing::LyricSample;
namespace id3 = quorvel::testing::id3;

// Writes lyric samples as code page bytes into karaoke files, MP3 tags and a package, then checks
// what the commands decode with --encoding. Expected text comes from the same samples in UTF-8,
// put in upper case by upperLines, while linesOf takes the matching lines out of a JSON document.
// The encoding field must hold the name of the code page really used, also when the option was an
// alias, another letter case or Detect. Refused names must leave no output file.
const LyricSample* const kSamples[] = {&quorvel::testing::russianCp1251(),
                                       &quorvel::testing::japaneseShiftJis(),
                                       &quorvel::testing::chineseGbk()};

// The lyrics documents hold upper case text, so the samples go through the same kind of mapping
// before they are compared.
QStringList upperLines(const LyricSample& s) {
  QStringList out;
  for (const char* line : s.lines) out << upperOneToOne(QString::fromUtf8(line));
  return out;
}

QStringList linesOf(const QJsonObject& doc) {
  // A document without "lines" gives an empty list here, so a failed command shows up as a
  // mismatch. The check for an empty list matters because removeFirst needs an element to remove.
  QStringList out = doc["lines"].toVariant().toStringList();
  if (!out.isEmpty()) out.removeFirst();  // line 0, the placeholder's
  return out;
}

class CliEncoding : public ::testing::Test {
 protected:
  // Takes a std::string because code page bytes must reach the disk unchanged; a QString would
  // mean a conversion.
  QString write(const QString& name, const std::string& bytes) {
    const QString p = dir_.filePath(name);
    EXPECT_TRUE(quorvel::testing::writeBytes(p, bytes));
    return p;
  }
  // The file is named after the sample's code page, so the songs of different samples do not
  // overwrite each other in the folder.
  QString karaoke(const LyricSample& s) {
    const std::vector<uint8_t> b = quorvel::testing::karaokeSong(s);
    return write(QString::fromLatin1(s.codePage) + ".kar", std::string(b.begin(), b.end()));
  }
  // Encodes one second of audio at the first call and keeps it for later calls in the same test.
  // An empty result means that no MP3 could be made, which the audio test takes as a reason to
  // skip.
  std::string mp3() {
    if (audio_.empty()) audio_ = quorvel::testing::encodeMp3(dir_.path(), 1.0);
    return audio_;
  }

  QTemporaryDir dir_;
  std::string audio_;
};

TEST_F(CliEncoding, LyricsOfAKaraokeSongWithTheNameGivenOrDetected) {
  for (const LyricSample* s : kSamples) {
    SCOPED_TRACE(s->codePage);
    const QString song = karaoke(*s);
    // Both forms must report the sample's code page: for "detect" the document names what was
    // found, not the word given.
    for (const QString& option :
         {"--encoding=" + QString::fromLatin1(s->codePage), QStringLiteral("--encoding=detect")}) {
      const CliRun r = run({"lyrics", song, option});
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_EQ(linesOf(r.json()), upperLines(*s));
      EXPECT_EQ(r.json()["encoding"].toString(), s->codePage);
    }
    // The option may also stand before the song with its value as a separate argument. Comparing
    // the raw output makes sure that the two spellings differ in nothing, not even in field order.
    const CliRun spaced = run({"lyrics", "--encoding", QString::fromLatin1(s->codePage), song});
    EXPECT_EQ(spaced.out,
              run({"lyrics", song, "--encoding=" + QString::fromLatin1(s->codePage)}).out);

    // Without the option: the output of today, no "encoding"; with Standard, the same
    // document saying so.
    const CliRun plain = run({"lyrics", song});
    ASSERT_EQ(plain.code, 0);
    EXPECT_FALSE(plain.json().contains("encoding"));
    // Builds what the user sees without the option: the first syllable's code page bytes, read by
    // decodeFileText as any other file text.
    const std::string first = inCodePage(*s, quorvel::testing::syllablesOf(s->lines[0])[0]);
    EXPECT_TRUE(linesOf(plain.json())[0].startsWith(upperOneToOne(decodeFileText(first))));
    QJsonObject standard = run({"lyrics", song, "--encoding", "Standard"}).json();
    // take() removes the field and returns it, so what remains can be compared whole with the
    // document of the plain run.
    EXPECT_EQ(standard.take("encoding").toString(), "Standard");
    EXPECT_EQ(standard, plain.json());

    // Written with a capital here and in lower case above: the letter case of the value makes no
    // difference.
    const CliRun info = run({"info", song, "--encoding", "Detect"});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_EQ(info.json()["encoding"].toString(), s->codePage);
    EXPECT_FALSE(run({"info", song}).json().contains("encoding"));
  }
}

TEST_F(CliEncoding, AudioSongsLyrics3AndSylt) {
  if (mp3().empty()) GTEST_SKIP() << "lame is missing";
  const LyricSample& zh = quorvel::testing::chineseGbk();
  std::string lrc;
  // All lines carry the same time stamp, so the comparison below also needs lines with equal times
  // to stay in file order.
  for (const char* line : zh.lines) lrc += "[00:02]" + inCodePage(zh, line) + "\r\n";
  // Lyrics3 and ID3v1 go behind the audio, with ID3v1 last. The SYLT song further down has its
  // ID3v2 tag in front of the audio instead.
  const QString lyrics3 = write("gbk.mp3", mp3() + id3::lyrics3({{"IND", "10"}, {"LYR", lrc}}) +
                                               id3::v1({.title = "Yue Liang"}));
  for (const char* option : {"--encoding=GBK", "--encoding=Detect"}) {
    const CliRun info = run({"info", lyrics3, option});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_EQ(info.json()["encoding"].toString(), "GBK");
    // info gives the tag's text decoded too; one line from the middle of the sample is enough to
    // show it.
    EXPECT_TRUE(info.json()["lyrics3"].toObject()["text"].toString().contains(
        QString::fromUtf8(zh.lines[1])));
    EXPECT_EQ(info.json()["id3v1"].toObject()["title"].toString(), "Yue Liang");
    EXPECT_EQ(linesOf(run({"lyrics", lyrics3, option}).json()), upperLines(zh));
  }

  // SYLT syllables in encoding 0 of an ID3v2.4 tag.
  const LyricSample& ru = quorvel::testing::russianCp1251();
  // Each line is one syllable that starts with a line feed, which makes it begin a new lyric line.
  // The time is raised before it is stored, so the lines are at 600, 1100, 1600 ms and so on.
  id3::Syllables syllables;
  uint32_t t = 100;
  for (const char* line : ru.lines) syllables.push_back({"\n" + inCodePage(ru, line), t += 500});
  const QString sylt =
      write("ru.mp3", id3::tag(id3::frame24("SYLT", id3::syltBody(syllables)), 4) + mp3());
  // Encoding 0 declares Latin-1, so the tag itself gives no hint of Cyrillic text; the option has
  // to override it. The lower case name comes back as CP1251.
  const CliRun r = run({"lyrics", sylt, "--encoding", "cp1251"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(linesOf(r.json()), upperLines(ru));
  EXPECT_EQ(r.json()["encoding"].toString(), "CP1251");
}

// Packs a folder holding a WAV and an LRC file with the pack command and reads the lyrics back
// from the package, so this test depends on pack working as well.
TEST_F(CliEncoding, APackagesLrcMember) {
  const LyricSample& ja = quorvel::testing::japaneseShiftJis();
  const QString folder = dir_.filePath("pkg");
  ASSERT_TRUE(QDir().mkpath(folder));
  quorvel::testing::writeWav(folder + "/BackingTrack.wav", 1.0);
  std::string lrc;
  for (const char* line : ja.lines) lrc += "[00:01]" + inCodePage(ja, line) + "\r\n";
  ASSERT_TRUE(quorvel::testing::writeBytes(folder + "/LIRICA.LRC", lrc));
  const QString package = dir_.filePath("sakura.KPX");
  // Stops here if packing fails, since the runs below would then report a missing package and hide
  // the cause.
  ASSERT_EQ(run({"pack", folder, "-o", package}).code, 0);
  // SJIS is an alias: the document must still give the name Shift-JIS.
  for (const char* option : {"--encoding=Shift-JIS", "--encoding=SJIS", "--encoding=Detect"}) {
    const CliRun r = run({"lyrics", package, option});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(linesOf(r.json()), upperLines(ja)) << option;
    EXPECT_EQ(r.json()["encoding"].toString(), "Shift-JIS");
    EXPECT_EQ(run({"info", package, option}).json()["encoding"].toString(), "Shift-JIS");
  }
}

TEST_F(CliEncoding, LrcWritesTheDecodedLinesInUtf8) {
  const LyricSample& ru = quorvel::testing::russianCp1251();
  const QString song = karaoke(ru);
  const QString out = dir_.filePath("ru.lrc");
  const CliRun r = run({"lrc", song, "-o", out, "--encoding", "Detect"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Code page bytes copied through unchanged would not decode to the expected Cyrillic here. The
  // lines are searched for rather than compared whole because each has a time stamp in front.
  const QString text = QString::fromUtf8(f.readAll());
  for (const QString& line : upperLines(ru)) EXPECT_TRUE(text.contains(line)) << line.toStdString();
}

TEST_F(CliEncoding, AnUnknownNameIsAUsageErrorNamingTheEncodings) {
  const QString song = karaoke(quorvel::testing::russianCp1251());
  const QString lrcOut = dir_.filePath("x.lrc"), pdfOut = dir_.filePath("x.pdf");
  // The song is a good one in each case, so the encoding name is the sole reason for refusal. Both
  // forms of the option are covered.
  const QStringList cases[] = {
      {"lyrics", song, "--encoding", "klingon"},
      {"info", "--encoding=UTF-9", song},
      {"lrc", song, "-o", lrcOut, "--encoding", "cp99"},
      {"print", song, "-o", pdfOut, "--encoding", "nope"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("unknown lyric encoding")) << r.err.toStdString();
    // The message has to list the names that can be used, of which these are a sample.
    for (const char* name : {"Standard", "Detect", "CP1251", "Shift-JIS", "GBK", "Big5"})
      EXPECT_TRUE(r.err.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(r.err.contains("usage: quorvel-cli " + args.front()));
  }
  EXPECT_FALSE(QFile::exists(lrcOut));
  EXPECT_FALSE(QFile::exists(pdfOut));
  // An option at the very end has no value to take, which gets its own message but the same exit
  // code.
  const CliRun missing = run({"lyrics", song, "--encoding"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(missing.err.contains("--encoding needs a value")) << missing.err.toStdString();
}

}  // namespace
}  // namespace quorvel::cli::testing
