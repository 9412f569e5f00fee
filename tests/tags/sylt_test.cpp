/*
 * Checks how SYLT frames become syllable entries, how entries become a timeline of units and
 * lines, and how bytes or files are searched for such lyrics. Many tests build a tag in memory,
 * read it with ReadID3TagBytes and compare the entries or the timeline made from them; SyltContr
 * and Mp3Sylt take a path, so their tests use files. A version 2.3 frame is the reference that
 * other versions, encodings and mutagen's tags must match. Parts that need shared files, mutagen
 * or lame skip when these are absent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <tuple>

#include "odd_files.h"
#include "song_files.h"
#include "tag_bytes.h"
#include "tags/id3v230_reader.h"
#include "tags/sylt_lyrics.h"
#include "testdata.h"

using namespace quorvel;
using namespace tagtest;

namespace {

ID3TagInfo readSylt(const std::string& body) {
  ID3TagInfo info;
  modID3V230Reader::ReadID3TagBytes(tag(frame("SYLT", body)), info);
  // EXPECT, not ASSERT: gtest's fatal checks return without a value, so a function that returns
  // one cannot use them. The caller goes on with what was read.
  EXPECT_TRUE(info.TagRead);
  return info;
}

// Keeps the spare entry, so expected lists end with {"", 0}.
std::vector<std::pair<QString, double>> entries(const ID3TagInfo& info) {
  std::vector<std::pair<QString, double>> out;
  for (const auto& e : info.SyltEntries) out.emplace_back(e.Syllable, e.TimeStamp);
  return out;
}

// Entries as the reader leaves them: a new line is marked by a leading slash, not a line feed. The
// pairs give text before time, the reverse of SyltEntry's field order.
std::vector<SyltEntry> list(std::initializer_list<std::pair<const char*, double>> items) {
  std::vector<SyltEntry> out;
  for (const auto& [text, time] : items) out.push_back({time, QString::fromUtf8(text)});
  out.push_back({});  // the spare entry the reader leaves at the end
  return out;
}

}  // namespace

TEST(SyltFrame, LineFeedsMarkLinesAndTheSpareEntryFollows) {
  const ID3TagInfo lines =
      readSylt(syltBody(Syllables{{"A", 100}, {"\nB", 200}, {"C", 300}, {"\nD", 4000000000u}}));
  EXPECT_EQ(lines.SyltDescriptor, "desc");
  using E = std::vector<std::pair<QString, double>>;
  // A has no line feed but still gets a slash, because other syllables have one; in `flat` below
  // none has, and no slash is added. The last time, 4000000000, is above 2147483647, so it comes
  // out right only if the four bytes are read as unsigned.
  EXPECT_EQ(entries(lines),
            (E{{"/A", 100}, {"/B", 200}, {"C", 300}, {"/D", 4000000000.0}, {"", 0}}));
  EXPECT_EQ(lines.SyltText, "A\r\nBC\r\nD");
  EXPECT_EQ(lines.SyltLines, (QStringList{"A", "BC", "D"}));

  const ID3TagInfo flat = readSylt(syltBody(Syllables{{"A", 1}, {"B", 2}, {"C", 3}}));
  EXPECT_EQ(entries(flat), (E{{"A", 1}, {"B", 2}, {"C", 3}, {"", 0}}));
  EXPECT_EQ(flat.SyltLines, (QStringList{"ABC"}));

  // Each syllable is decoded on its own: UTF-8 when valid, else Windows-1252.
  const ID3TagInfo mixed = readSylt(syltBody(Syllables{{"\xC3\xA9t\xC3\xA9", 1}, {"caf\xE9", 2}}));
  // The C3 A9 pairs are valid UTF-8. A lone E9 at the end of a text is not, so it is read as the
  // Windows-1252 letter.
  EXPECT_EQ(entries(mixed),
            (E{{QString::fromUtf8("été"), 1}, {QString::fromUtf8("café"), 2}, {"", 0}}));

  // A time stamp cut off by the end of the frame gives no syllable and reads nothing past it.
  const ID3TagInfo cut = readSylt(syltBody(Syllables{{"ok", 5}}) + "tail\0\0\0"_b);
  // After "tail" come three zero bytes: one ends the text and two are left of a four-byte time, so
  // the syllable is dropped.
  EXPECT_EQ(entries(cut), (E{{"ok", 5}, {"", 0}}));
}

TEST(SyltFrame, Utf16SyllablesFollowTheirByteOrderMarks) {
  // Descriptor little-endian; first syllable big-endian with a line feed, a Cyrillic letter
  // and a character outside the basic plane; the second has no mark and keeps big-endian.
  const std::string body =
      "\x01"
      "eng\x02\x01\xFF\xFE"
      "d\0e\0\0\0"_b +
      "\xFE\xFF\0\n\x04\x16\xD8\x3D\xDE\x00\0\0"_b + be32(61500) + "\0x\0\0"_b + be32(70000);
  // After FE FF, 04 16 reads as Ж, D8 3D DE 00 as the surrogate pair of one emoji, and 00 0A as
  // the line feed that becomes the slash. The unmarked 00 78 gives x only while big-endian still
  // holds; falling back to the descriptor's order would make it U+7800.
  const ID3TagInfo info = readSylt(body);
  EXPECT_EQ(info.SyltDescriptor, "de");
  using E = std::vector<std::pair<QString, double>>;
  EXPECT_EQ(entries(info), (E{{QString::fromUtf8("/Ж😀"), 61500}, {"x", 70000}, {"", 0}}));
}

TEST(SyltFrame, RealSampleFile) {
  QUORVEL_REQUIRE_TESTDATA();
  ID3TagInfo info;
  ASSERT_TRUE(modID3V230Reader::ReadID3Tag(
      QString::fromStdString(quorvel::testing::testdataFile("mp3/rust-id3__SYLT.mp3").string()),
      info));
  EXPECT_TRUE(info.TagRead);
  EXPECT_EQ(info.SyltDescriptor, "Description");
  using E = std::vector<std::pair<QString, double>>;
  EXPECT_EQ(entries(info), (E{{"/Sample line", 0}, {"/Another line", 1000}, {"", 0}}));
  // Entries and text keep their case; the timeline below is in upper case.
  EXPECT_EQ(info.SyltText, "\r\nSample line\r\nAnother line");

  const auto path =
      QString::fromStdString(quorvel::testing::testdataFile("mp3/rust-id3__SYLT.mp3").string());
  EXPECT_EQ(sylt::SyltContr(path), true);
  const auto timeline = sylt::Mp3Sylt(path);
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline->Lines, (QStringList{"", "SAMPLE LINE", "ANOTHER LINE"}));
  EXPECT_EQ(timeline->LastLine, 2);
  // The placeholder and the two syllables; Units[2] is therefore the second syllable.
  ASSERT_EQ(timeline->Units.size(), 3u);
  EXPECT_EQ(timeline->Units[2].Time, 1000);
  EXPECT_EQ(timeline->Units[2].Line, 2);

  // A tag without a SYLT frame gives a timeline with nothing but its placeholder.
  const auto v24 = sylt::Mp3Sylt(QString::fromStdString(
      quorvel::testing::testdataFile("mp3/music-metadata__Sinners_Prayer_id3v2.4.V2.mp3")
          .string()));
  // A timeline comes back even without lyrics, so its presence proves nothing; a unit count of 1
  // shows that there are none.
  ASSERT_TRUE(v24);
  EXPECT_EQ(v24->Units.size(), 1u);
  EXPECT_TRUE(v24->Ready);
}

namespace {

// The syllables of one song as the SYLT frames of every version and text encoding hold them.
struct SongSyllables {
  // Held as UTF-16 so that one list serves every encoding. The é tells them apart: E9 in Latin-1,
  // C3 A9 in UTF-8, 00 E9 in big-endian UTF-16. The mutagen script below repeats these texts and
  // times, so the two must change together.
  std::vector<std::pair<std::u16string, uint32_t>> list{
      {u"Twin", 1000}, {u"kl\u00E9", 1500}, {u"\nlit", 2000}, {u"tle", 2500}};

  // Only the texts go through `encode`; the times stay numbers for the frame body's builder.
  Syllables in(const std::function<std::string(const std::u16string&)>& encode) const {
    Syllables out;
    for (const auto& [text, time] : list) out.push_back({encode(text), time});
    return out;
  }
};

// Keeps the low byte of each unit, which is right up to U+00FF only: U+0416 would silently become
// 16.
std::string latin1(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) out.push_back(char(u));
  return out;
}
std::string utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

// Leaves out length and column, so a difference there does not fail the tests that compare through
// this; LinesColumnsAndUpperCase checks them.
std::vector<std::tuple<QString, double, int>> units(const LyricTimeline& tl) {
  std::vector<std::tuple<QString, double, int>> out;
  for (const auto& u : tl.Units) out.emplace_back(u.Text, u.Time, u.Line);
  return out;
}

LyricTimeline timelineOf(const std::string& file) {
  ID3TagInfo info;
  modID3V230Reader::ReadID3TagBytes(file, info);
  EXPECT_TRUE(info.TagRead);
  return sylt::buildTimeline(info.SyltEntries);
}

}  // namespace

TEST(SyltFrame, EveryVersionAndTextEncodingGivesTheTimelineOfVersion3) {
  const SongSyllables song;
  const LyricTimeline want = timelineOf(tag(frame("SYLT", syltBody(song.in(latin1), "d"))));
  // The reference is checked first: two timelines holding nothing but placeholders would also be
  // equal, and the cases below could pass with no syllable read. Five units are the placeholder
  // and four syllables.
  ASSERT_EQ(want.Units.size(), 5u);
  ASSERT_EQ(want.Lines, (QStringList{"", "TWINKL\u00C9", "LITTLE"}));

  // The byte order marks are FF FE, a pair that unsynchronisation splits into FF 00 FE. The
  // unsynchronised cases therefore give the right text only if the reader takes the added zeros
  // out again, be it for one frame (2.4) or the whole tag (2.2).
  const std::string utf16 = syltBodyEncoded(1, utf16leWithBom(u"d"), song.in(utf16leWithBom));
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"v2.4 encoding 0", tag(frame24("SYLT", syltBody(song.in(latin1), "d")), 4)},
      {"v2.4 encoding 1", tag(frame24("SYLT", utf16), 4)},
      {"v2.4 encoding 2",
       tag(frame24("SYLT", syltBodyEncoded(2, utf16be(u"d"), song.in(utf16be))), 4)},
      {"v2.4 encoding 3", tag(frame24("SYLT", syltBodyEncoded(3, "d", song.in(utf8))), 4)},
      {"v2.4 unsynchronised, with its length", tag(frame24Unsynchronised("SYLT", utf16, true), 4)},
      {"v2.2 encoding 0", tag(frame22("SLT", syltBody(song.in(latin1), "d")), 2)},
      {"v2.2 encoding 1", tag(frame22("SLT", utf16), 2)},
      {"v2.2 unsynchronised tag", tag(unsynchronised(frame22("SLT", utf16)), 2, 0x80)},
  };
  for (const Case& c : cases) EXPECT_EQ(units(timelineOf(c.file)), units(want)) << c.what;
}

// Tags as a tag editor writes them: mutagen, version 2.4 by default and 2.3 when asked, on an
// MP3 made here, SYLT frames in encodings 0, 1 and 3 read into the timeline of the same
// frame as the player's own version 2.3 tags hold it.
TEST(SyltFrame, TagsWrittenByMutagenReadLikeTheSameVersion3Frame) {
  QString python;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    QProcess probe;
    // The first python3 on the PATH may lack mutagen while the system's has it, so a failed probe
    // only moves on to the next candidate. The exit status is checked as well, since the exit code
    // means nothing after a crash.
    probe.start(QLatin1String(candidate), {"-c", "import mutagen.id3"});
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
        probe.exitCode() == 0) {
      python = QLatin1String(candidate);
      break;
    }
  }
  if (python.isEmpty()) GTEST_SKIP() << "no python3 with mutagen (python3-mutagen)";
  QTemporaryDir dir;
  const std::string audio = quorvel::testing::encodeMp3(dir.path(), 0.5);
  if (audio.empty()) GTEST_SKIP() << "lame is missing";

  const SongSyllables song;
  const LyricTimeline want = timelineOf(tag(frame("SYLT", syltBody(song.in(latin1), "d"))));
  // A raw string, so \xe9 and \n reach Python as escapes and are turned into characters there.
  const char* script = R"(
import sys
from mutagen.id3 import ID3, SYLT
path, encoding, version = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
tags = ID3()
tags.add(SYLT(encoding=encoding, lang="eng", format=2, type=1, desc="d",
              text=[("Twin", 1000), ("kl\xe9", 1500), ("\nlit", 2000), ("tle", 2500)]))
tags.save(path, v2_version=version)
)";
  for (int version : {4, 3}) {
    for (int encoding : {0, 1, 3}) {
      SCOPED_TRACE(::testing::Message() << "v2." << version << " encoding " << encoding);
      // Each pair gets a file of its own, m40.mp3 for version 4 with encoding 0, so mutagen never
      // saves over the tag of an earlier round.
      const QString mp3 = dir.filePath(QStringLiteral("m%1%2.mp3").arg(version).arg(encoding));
      ASSERT_TRUE(quorvel::testing::writeBytes(mp3, audio));
      QProcess py;
      // With -c Python puts "-c" in sys.argv[0], so the path arrives as argv[1].
      py.start(python, {"-c", script, mp3, QString::number(encoding), QString::number(version)});
      ASSERT_TRUE(py.waitForFinished(30000));
      ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
      QFile f(mp3);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      // The byte after the letters ID3 is the major version. Without this check a tag saved in the
      // other version would go unnoticed.
      ASSERT_EQ(int(bytes[3]), version);
      EXPECT_EQ(sylt::SyltContr(mp3), true);
      const auto timeline = sylt::Mp3Sylt(mp3);
      ASSERT_TRUE(timeline);
      EXPECT_EQ(units(*timeline), units(want));
    }
  }
}

TEST(SyltTimeline, LinesColumnsAndUpperCase) {
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the e would become part of it.
  const LyricTimeline tl = sylt::buildTimeline(list({{"/hel", 1000},
                                                     {"lo ", 1500},
                                                     {"stra\xC3\x9F"
                                                      "e",
                                                      2000},
                                                     {"/wor", 61500},
                                                     {"ld😀", 62000},
                                                     {"/", 63000}}));
  EXPECT_TRUE(tl.Ready);
  // Upper case maps one character to one: ß stays, since SS would make the syllable seven long
  // instead of six and move any column after it.
  EXPECT_EQ(tl.Lines, (QStringList{"", QString::fromUtf8("HELLO STRAßE"),
                                   "WOR" + QString::fromUtf8("LD😀"), ""}));
  EXPECT_EQ(tl.LineTexts, tl.Lines);
  EXPECT_EQ(tl.LastLine, 3);
  struct U {
    const char* text;
    double time;
    int length, column, line;
  } expected[] = {{"", 0, 42, 0, 0},         {"HEL", 1000, 3, 0, 1},  {"LO ", 1500, 3, 3, 1},
                  {"STRAßE", 2000, 6, 6, 1}, {"WOR", 61500, 3, 0, 2}, {"LD😀", 62000, 3, 3, 2},
                  {"", 63000, 0, 0, 3}};
  ASSERT_EQ(tl.Units.size(), std::size(expected));  // the spare entry is not a unit
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& u = tl.Units[i];
    EXPECT_EQ(u.Text, QString::fromUtf8(expected[i].text)) << i;
    EXPECT_EQ(u.Time, expected[i].time) << i;
    EXPECT_EQ(u.TimeCopy, expected[i].time) << i;
    EXPECT_EQ(u.Length, expected[i].length) << i;
    EXPECT_EQ(u.Column, expected[i].column) << i;
    EXPECT_EQ(u.Line, expected[i].line) << i;
  }

  // Without line marks everything stays on line 0.
  const LyricTimeline flat = sylt::buildTimeline(list({{"a", 1}, {"b", 2}}));
  EXPECT_EQ(flat.Lines, (QStringList{"AB"}));
  EXPECT_EQ(flat.LastLine, 0);
  ASSERT_EQ(flat.Units.size(), 3u);
  // Units[0] is the placeholder, so this is b, which starts after the one character of A.
  EXPECT_EQ(flat.Units[2].Column, 1);
  EXPECT_EQ(flat.Units[2].Line, 0);

  // More marks than a 16-bit line number holds: the rest stays on the last line.
  std::vector<SyltEntry> many(40000, SyltEntry{5, "/x"});
  many.push_back({});
  const LyricTimeline big = sylt::buildTimeline(many);
  EXPECT_EQ(big.LastLine, INT16_MAX);
  EXPECT_EQ(big.Lines.size(), INT16_MAX + 1);
  EXPECT_EQ(big.Units.back().Line, INT16_MAX);
  // Syllable 32767 opens the last line at column 0. The other 40000 - 32767 = 7233 follow it
  // there, one character each with the slash dropped, so the last one starts at column 7233.
  EXPECT_EQ(big.Units.back().Column, 40000 - INT16_MAX);

  // A list without even the spare entry must work too.
  const LyricTimeline empty = sylt::buildTimeline({});
  EXPECT_EQ(empty.Units.size(), 1u);
  EXPECT_TRUE(empty.Ready);
}

TEST(SyltPresence, AnyFourBytesSyltCount) {
  // The four letters count in the audio as well, so true is a hint and no proof of a readable
  // frame. Case matters: SYLt does not count.
  EXPECT_TRUE(sylt::containsSylt("\xFF\xFB audio SYLT audio"_b));
  EXPECT_FALSE(sylt::containsSylt(tag(frame("SYLt", "\0x"_b))));
  EXPECT_FALSE(sylt::containsSylt(""));
  // Version 2.2 names the frame SLT: those bytes count inside such a tag, nowhere else.
  const std::string slt = tag(frame22("SLT", syltBody(Syllables{{"la", 1}})), 2);
  EXPECT_TRUE(sylt::containsSylt(slt));
  EXPECT_FALSE(sylt::containsSylt(tag(frame("TIT2", "\0x"_b)) + "audio SLT"));
  EXPECT_FALSE(sylt::containsSylt(tag(frame22("TT2", "\0x"_b), 2) + "audio SLT"));
  const auto v22 = writeTemp("v22_sylt.mp3", slt + std::string(3000, '\xAA'));
  EXPECT_EQ(sylt::SyltContr(QString::fromStdString(v22.string())), true);
  const auto notInTag = writeTemp("v22_audio.mp3", tag(frame22("TT2", "\0x"_b), 2) + "SLT");
  EXPECT_EQ(sylt::SyltContr(QString::fromStdString(notInTag.string())), false);
  const auto file = writeTemp("audio_sylt.mp3", std::string(5000, '\0') + "SYLT");
  EXPECT_EQ(sylt::SyltContr(QString::fromStdString(file.string())), true);
  // A file that cannot be opened gives no value, which callers must tell apart from false.
  EXPECT_EQ(sylt::SyltContr("/nonexistent/x.mp3"), std::nullopt);

  // Large files are searched piece by piece (1 MB each): a match across two pieces and
  // one in the last bytes are found. Sparse files, so they cost no disk.
  QTemporaryDir dir;
  // In the first case the size is 1048578, so SYLT starts at 1048574 and the piece border at
  // 1048576 cuts it into SY and LT. The last case has a near miss at each end, which must not be
  // joined into a match.
  struct Case {
    const char* what;
    qint64 size;
    std::string head, tail;
    bool found;
  } cases[] = {
      {"across the first two pieces", (1 << 20) + 2, "", "SYLT", true},
      {"in the last bytes", qint64(3) << 20, "", "SYLT", true},
      {"at the start", qint64(3) << 20, "SYLT", "", true},
      {"cut off at the end", qint64(3) << 20, "", "SYL", false},
      {"nowhere", qint64(3) << 20, "SYLt", "YLT", false},
  };
  for (const auto& c : cases) {
    const QString p = dir.filePath(c.what);
    ASSERT_TRUE(quorvel::testing::writeSparse(p, c.size, c.head, c.tail)) << c.what;
    EXPECT_EQ(sylt::SyltContr(p), c.found) << c.what;
  }
}

// Version 2.2's three letters occur by chance (in a picture, say): only a frame the walk
// reaches counts, and in the real file they are inside the cover.
TEST(SyltPresence, V22CountsAnSltFrameNotTheThreeLetters) {
  const std::string slt = frame22("SLT", syltBody(Syllables{{"la", 1}}));
  const std::string title = frame22("TT2", "\0x"_b);
  // The picture holds the letters SLT and the pair FF E0. Unsynchronised, that pair becomes FF 00
  // E0, so the frame takes one byte more than its size says, and a walk over the unrestored bytes
  // would miss the SLT frame behind it.
  const std::string cover = frame22("PIC", "\0PNG\x03\0\x89SLT\xFF\xE0 pixels"_b);
  // The lower-case tt2 and the zero bytes each end the walk, so a whole SLT frame after them does
  // not count. Under the compression flag the answer is false although the frame lies there in
  // plain bytes.
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
  } cases[] = {
      {"an SLT frame", tag(slt, 2), true},
      {"after other frames", tag(title + cover + slt, 2), true},
      {"inside a picture", tag(title + cover, 2), false},
      {"inside a text", tag(frame22("TT2", "\0SLT"_b), 2), false},
      {"after a broken frame", tag(frame22("tt2", "\0x"_b) + slt, 2), false},
      {"in the padding", tag(title + std::string(4, '\0') + slt, 2), false},
      {"unsynchronised tag", tag(unsynchronised(cover + slt), 2, 0x80), true},
      {"compressed tag", tag(slt, 2, 0x40), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sylt::containsSylt(c.bytes), c.found) << c.what;
    // The same tag with filler behind it, so the search by path has to agree with the one in
    // memory.
    const auto file = writeTemp("v22_case.mp3", c.bytes + std::string(3000, '\xAA'));
    EXPECT_EQ(sylt::SyltContr(QString::fromStdString(file.string())), c.found) << c.what;
  }

  // Placed after the made-up cases, so those have run even when the folder is absent and the test
  // ends as skipped.
  QUORVEL_REQUIRE_TESTDATA();
  const auto real = quorvel::testing::testdataFile("mp3/music-metadata__id3v2.2.mp3");
  ASSERT_TRUE(std::filesystem::exists(real));
  EXPECT_EQ(sylt::SyltContr(QString::fromStdString(real.string())), false);
}

// A Lyrics3 tag shuts out SYLT even when its text is empty or it could not be read; both give
// None. Sylt is the answer only when there is no such tag, and it says where to look next, not
// that a SYLT frame was found.
TEST(SyltPresence, Lyrics3DecidesBeforeSylt) {
  struct Case {
    bool has, read;
    const char* text;
    sylt::AudioLyricSource source;
  } cases[] = {{true, true, "[00:01]la", sylt::AudioLyricSource::Lyrics3},
               {true, true, "", sylt::AudioLyricSource::None},
               {true, false, "[00:01]la", sylt::AudioLyricSource::None},
               {false, false, "", sylt::AudioLyricSource::Sylt}};
  for (const auto& c : cases) {
    Mp3Info info;
    info.HasLyrics3 = c.has;
    info.Lyrics3Read = c.read;
    info.Lyrics3Text = c.text;
    EXPECT_EQ(sylt::audioLyricSource(info), c.source) << c.text << c.has << c.read;
  }
}
