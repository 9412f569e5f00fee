/*
 * Checks how LRC text becomes a lyric timeline, in two steps that also run one after the other.
 * Chargement_Paroles reads a file, drops blank lines and ends the others with CR LF; Show_Lyrics
 * turns the resulting string into timed units in upper case. The second step relies on the first,
 * since a last line without a CR yields no unit. Index 0 of Units and Lines is a placeholder, so
 * the first event sits at index 1. Units keep the order of the text, even when their times run
 * backwards.
 */
#include "lyrics/timed_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "testdata.h"

namespace quorvel {
namespace {

// An expected event: its time in milliseconds and its text as stored, already in upper case.
struct Ev {
  double time;
  QString text;
};

// Each time tag becomes one unit with a line to itself, even when several tags share a text, so
// Units and Lines both hold one entry more than the events. The sizes are asserted first because
// the loop indexes by them.
void expectEvents(const LyricTimeline& tl, const std::vector<Ev>& events) {
  ASSERT_EQ(tl.Units.size(), events.size() + 1);
  ASSERT_EQ(tl.Lines.size(), qsizetype(events.size() + 1));
  EXPECT_EQ(tl.LastLine, int(events.size()));
  EXPECT_EQ(tl.LineTexts, tl.Lines);
  EXPECT_EQ(tl.Lines[0], "");
  EXPECT_EQ(tl.Units[0].Length, 42);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "event " << i + 1);
    const LyricEvent& e = tl.Units[i + 1];
    EXPECT_EQ(e.Time, events[i].time);
    EXPECT_EQ(e.TimeCopy, events[i].time);
    EXPECT_EQ(e.Text, events[i].text);
    // size() counts UTF-16 units, which equals the number of characters as long as the expected
    // texts hold no surrogate pairs.
    EXPECT_EQ(e.Length, events[i].text.size());
    EXPECT_EQ(e.Column, 0);
    EXPECT_EQ(e.Line, int(i + 1));
    EXPECT_EQ(tl.Lines[qsizetype(i + 1)], events[i].text);
  }
}

TEST(ShowLyrics, TimeTags) {
  struct Case {
    const char* name;
    QString text;
    std::vector<Ev> events;
  };
  // [01:05.50] gives 1 * 60000 + 5 * 1000 = 65000; the fraction adds nothing, with two digits or
  // three, so [01:02.500] is 62000. After [02:00], both [xx:05] and the one-digit [1:05] keep the
  // 2 minutes and give 125000. A header such as [ar:Me] becomes an event at 0 with empty text.
  const Case cases[] = {
      {"one tag", "[01:05.50]La la\r\n", {{65000, "LA LA"}}},
      {"two tags, one text",
       "[00:10.00][00:20.00]Chorus\r\n",
       {{10000, "CHORUS"}, {20000, "CHORUS"}}},
      {"long content is no tag", "[length: 03:40]\r\n[00:01]x\r\n", {{1000, "X"}}},
      {"last line without CR is lost", "[00:01]a\r\n[00:02]b", {{1000, "A"}}},
      {"hundredths ignored, milliseconds read",
       "[00:07.99]a\r\n[01:02.500]b\r\n",
       {{7000, "A"}, {62000, "B"}}},
      {"non-numeric minutes keep the previous ones",
       "[02:00]a\r\n[xx:05]b\r\n[1:05]c\r\n",
       {{120000, "A"}, {125000, "B"}, {125000, "C"}}},
      {"short header tags read as tags", "[ar:Me]\r\n[00:03] hi\r\n", {{0, ""}, {3000, " HI"}}},
      {"text after the last bracket, CR-only lines",
       "[00:01] a [00:02] b\r[00:04]c\r",
       {{1000, " B"}, {2000, " B"}, {4000, "C"}}},
      {"unclosed bracket ends the line",
       "[00:01]a\r\n[00:02 b\r\n[00:03]c\r\n",
       {{1000, "A"}, {3000, "C"}}},
      {"lower case to upper, ß stays",
       QString::fromUtf8("[00:01]straße\r\n"),
       {{1000, QString::fromUtf8("STRAßE")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LyricTimeline tl;
    EXPECT_TRUE(Show_Lyrics(c.text, tl));
    EXPECT_TRUE(tl.Ready);
    expectEvents(tl, c.events);
  }
}

TEST(ShowLyrics, TextWithoutTagsLeavesTheTimeline) {
  LyricTimeline tl;
  ASSERT_TRUE(Show_Lyrics("[00:01]keep\r\n", tl));
  // The baseline for the rows below: a text that yields no unit must leave the earlier song's
  // timeline as it was, not empty it.
  const LyricTimeline before = tl;
  struct Case {
    QString text;
    bool startsTimers;
  };
  // The return value is separate from whether units were made. The last two rows contain an
  // opening bracket and return true, though neither adds a unit or alters the timeline.
  for (const Case& c : {Case{"", false}, Case{"    ", false}, Case{"no tags\r\n", false},
                        Case{"[open only\r\n", true}, Case{"[00:01]no CR", true}}) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(Show_Lyrics(c.text, tl), c.startsTimers);
    EXPECT_TRUE(tl.Ready);
    ASSERT_EQ(tl.Units.size(), before.Units.size());
    EXPECT_EQ(tl.Units[1].Text, "KEEP");
    EXPECT_EQ(tl.Lines, before.Lines);
  }
}

// A text built to cost: its lines' tags share one text, a line is cut at 1,000 characters,
// and the timeline stops at 32,767 units or 2^21 characters of unit text, saying so once.
TEST(ShowLyrics, BoundedWhateverTheText) {
  // Four bytes in UTF-8, and a surrogate pair in a QString: one character, but two UTF-16 units.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Case {
    const char* name;
    QString text;
    size_t units;            // after the placeholder
    QString firstText;       // of unit 1
    const char* stderrLine;  // "" when nothing is said
  };
  // 40000 tags less the 32767 kept leave 7233 dropped. With 1000 characters per unit, 2097152
  // characters have room for 2097 units, so 903 of 3000 tags go. In the last row 999 letters and
  // the pair make 1000 characters in 1001 UTF-16 units; the cut falls after the pair and removes
  // just the b.
  const Case cases[] = {
      {"within the bounds", "[00:01]a\r\n[00:02]b\r\n", 2, "A", ""},
      {"more tags than units", QString("[00:01]").repeated(40000) + "x\r\n", 32767, "X",
       "quorvel: lyrics: 7233 time tag(s) dropped past 32767 units or 2097152 characters in "
       "all\n"},
      {"long line, many tags", QString("[00:01]").repeated(3000) + QString(1500, u'a') + "\r\n",
       2097, QString(1000, u'A'),
       "quorvel: lyrics: 1 line(s) cut to 1000 characters; 903 time tag(s) dropped past 32767 "
       "units or 2097152 characters in all\n"},
      {"a pair of surrogates is not split", "[00:01]" + QString(999, u'a') + smile + "b\r\n", 1,
       QString(999, u'A') + smile, "quorvel: lyrics: 1 line(s) cut to 1000 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LyricTimeline tl;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Show_Lyrics(c.text, tl));
    // The whole output is compared, so a message repeated for each dropped tag would fail, as
    // would any output from the row within the bounds.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrLine);
    ASSERT_EQ(tl.Units.size(), c.units + 1);
    ASSERT_EQ(tl.Lines.size(), qsizetype(c.units + 1));
    EXPECT_EQ(tl.LastLine, int(c.units));
    EXPECT_EQ(tl.Units[1].Text, c.firstText);
    EXPECT_EQ(tl.Units[1].Length, characterCount(c.firstText));
    // One copy of the text, whatever the number of tags.
    if (c.units > 2) {
      // Equal pointers prove that the strings share one buffer; comparing their contents would not
      // notice 32767 separate copies. The row with two units is left out because its texts differ.
      const LyricEvent& last = tl.Units.back();
      EXPECT_EQ(last.Text.constData(), tl.Units[1].Text.constData());
      EXPECT_EQ(tl.Lines[last.Line].constData(), tl.Units[1].Text.constData());
    }
  }
}

class LrcFile : public ::testing::Test {
 protected:
  // Each call overwrites the same file. The QFile closes as it goes out of scope, so the bytes are
  // on disk before the caller reads the path.
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath("syncro.lrc");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(LrcFile, ReadsNonBlankLinesWithAnyLineEnd) {
  // One input mixes CR LF, LF and CR, starts with a byte order mark and has no line end after the
  // last line. That line still gets a CR LF, without which Show_Lyrics would lose it. Spaces
  // around "three" are kept.
  const auto text = Chargement_Paroles(write(
      "\xEF\xBB\xBF[00:01]one\r\n   \r\n\r\n[00:02]two\n\n[00:03]  three  \r[00:04]caf\xC3\xA9"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            QString::fromUtf8("[00:01]one\r\n[00:02]two\r\n[00:03]  three  \r\n[00:04]café\r\n"));
  // A lone E9 byte is not valid UTF-8, so the text is read in a single-byte encoding, where it is
  // é.
  EXPECT_EQ(*Chargement_Paroles(write("[00:01]caf\xE9\n")), QString::fromUtf8("[00:01]café\r\n"));
  EXPECT_FALSE(Chargement_Paroles(dir_.filePath("missing.lrc")));
}

TEST_F(LrcFile, SameFileTwiceGivesTheSameTimeline) {
  const QString path = write("[00:01]a\n[00:02]b\n");
  LyricTimeline first, second;
  Show_Lyrics(*Chargement_Paroles(path), first);
  // Show_Lyrics must replace these nine units, not append to them or overwrite the first few:
  // expectEvents wants exactly three, the placeholder and two events.
  second.Units.resize(9);  // a longer timeline from an earlier song
  Show_Lyrics(*Chargement_Paroles(path), second);
  expectEvents(first, {{1000, "A"}, {2000, "B"}});
  expectEvents(second, {{1000, "A"}, {2000, "B"}});
}

TEST(LrcRealFiles, ReadAndBuild) {
  QUORVEL_REQUIRE_TESTDATA();
  // A fatal assertion cannot be used in a lambda that returns a value. A failed read is therefore
  // recorded and an empty timeline returned, which is why the sizes are asserted before units are
  // indexed.
  auto load = [](const char* name) {
    LyricTimeline tl;
    const auto text = Chargement_Paroles(
        QString::fromStdString(testing::testdataFile(std::string("lrc/") + name).string()));
    EXPECT_TRUE(text) << name;
    if (text) Show_Lyrics(*text, tl);
    return tl;
  };
  const LyricTimeline outOfOrder = load("clrc__demo-out-of-order.lrc");
  ASSERT_GT(outOfOrder.Units.size(), 3u);
  EXPECT_EQ(outOfOrder.Units[1].Time, 25000);  // file order is kept
  EXPECT_EQ(outOfOrder.Units[2].Time, 17000);
  EXPECT_EQ(outOfOrder.Units[1].Text,
            "LOOK AT THE SUN AND SEE THE CLOUDS TURN TO FACES IN THE SKY");

  const LyricTimeline main = load("lrc-kit__main.lrc");
  ASSERT_GT(main.Units.size(), 2u);
  EXPECT_EQ(main.Units[1].Time, 9000);
  EXPECT_EQ(main.Units[1].Text, "I GUESS YOU'RE MY CREEP TONIGHT");

  const LyricTimeline foobar = load("lrc-kit__enhanced-foobar2000-inline-brackets.lrc");
  ASSERT_GE(foobar.Units.size(), 3u);
  EXPECT_EQ(foobar.Units[1].Time, 5000);
  EXPECT_EQ(foobar.Units[2].Time, 6000);
  EXPECT_EQ(foobar.Units[2].Text, " WORLD");

  for (const char* name : {"go-lyrics-lrc__test.lrc", "lrc-kit__enhanced-A2-angle-brackets.lrc"}) {
    const LyricTimeline tl = load(name);
    EXPECT_TRUE(tl.Ready) << name;
    // Holds for other styles of LRC file too: the unit at index i points to line i, so no two
    // units share a line.
    for (size_t i = 1; i < tl.Units.size(); ++i) EXPECT_EQ(tl.Units[i].Line, int(i));
  }
}

}  // namespace
}  // namespace quorvel
