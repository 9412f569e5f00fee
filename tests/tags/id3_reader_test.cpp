/*
 * Checks the ID3v2 reader against tags assembled byte by byte, then against real files. Most tests
 * build frames, wrap them in a tag header, read the result into a fresh record and compare its
 * fields. Broken input is judged by two things together: TagRead turns false, and fields from
 * frames before the fault survive while later ones stay empty. The versions 2.2, 2.3 and 2.4
 * differ in frame IDs, header lengths and size coding, so each has its own frame builder.
 */
#include <gtest/gtest.h>

#include "tag_bytes.h"
#include "tags/id3v230_reader.h"
#include "testdata.h"

using namespace quorvel;
using namespace tagtest;

namespace {

// A new record for every call, so no field can carry over from one case to the next.
ID3TagInfo read(const std::string& bytes) {
  ID3TagInfo info;
  modID3V230Reader::ReadID3TagBytes(bytes, info);
  return info;
}

// EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. The check covers only that the file could be read; whether a tag was found is left to the
// caller through TagRead.
ID3TagInfo readFile(const std::string& rel) {
  ID3TagInfo info;
  EXPECT_TRUE(modID3V230Reader::ReadID3Tag(
      QString::fromStdString(quorvel::testing::testdataFile(rel).string()), info));
  return info;
}

}  // namespace

TEST(ID3Reader, DecodesTextCommentLinkPictureAndOtherFrames) {
  // The bodies are encoding byte, MIME type, zero, picture type, description, zero, data. The
  // literals are split after \x00 and \x03 because a hex escape takes in every hex digit that
  // follows, and the "f" of "first" and the "c" of "cover" are such digits.
  const std::string apic0 =
      "\0image/png\0\x00"
      "first\0PNGDATA"_b;
  const std::string apic1 =
      "\0image/jpeg\0\x03"
      "cover\0JPG"_b;
  // Picture type 0x19 lies above 0x14, the last one ID3v2 defines, and is expected to come out as
  // "Other". The description is empty, which must still leave its place in the joined list.
  const std::string apic2 = "\0image/jpeg\0\x19\0X"_b;
  // Repeated frames are treated in two ways: the second TIT2 replaces the first, while links and
  // pictures are collected into one text with "|" between them.
  const std::string frames = frame("TIT2", "\0Old title"_b) + frame("TIT2", "\0New title"_b) +
                             frame("TPE1",
                                   "\x01\xFF\xFE"
                                   "A\0\xDF\0\0\0"_b) +  // UTF-16 "Aß" with its terminator
                             frame("TALB", "\0hidden"_b, 0x80) +  // compressed: not decoded
                             frame("COMM", "\0engshort\0the comment"_b) +
                             frame("WXXX", "\0\0http://a"_b) + frame("WXXX", "\0home\0http://b"_b) +
                             frame("USLT", "\0engdesc\0la la"_b) +
                             frame("TRCK",
                                   "\x00"
                                   "7/12"_b) +
                             frame("APIC", apic0) + frame("APIC", apic1) + frame("APIC", apic2) +
                             frame("PRIV", "\0own\0\x41"_b);
  // The last argument puts 16 bytes of padding behind the frames; reaching it is a normal end of
  // the walk, so TagRead stays true.
  const ID3TagInfo info = read(tag(frames, 3, 0, 16));

  EXPECT_TRUE(info.TagRead);
  EXPECT_EQ(info.Title, "New title");
  EXPECT_EQ(info.Artist, QString::fromUtf8("Aß"));
  EXPECT_EQ(info.Album, "");
  EXPECT_EQ(info.Comment, "the comment");
  EXPECT_EQ(info.Urls, "http://a|home->http://b");
  EXPECT_EQ(info.Lyrics, "la la");
  EXPECT_EQ(info.TrackNumber, 7);
  EXPECT_EQ(info.TrackCount, 12);
  EXPECT_EQ(info.PictureTypes, "Other|Front Cover|Other");
  EXPECT_EQ(info.PictureDescriptions, "first|cover|");
  // Offsets count from the start of the file to the frame's header: 10 bytes of tag header, then
  // 10 bytes of frame header plus the body for each frame passed. The first picture body is 25
  // bytes, so the second picture starts 35 bytes after the first; sizes are those of the bodies
  // alone.
  const size_t off0 = 10 + frames.find("APIC");
  const size_t off1 = off0 + 10 + apic0.size(), off2 = off1 + 10 + apic1.size();
  EXPECT_EQ(info.PictureOffsets.toStdString(),
            std::to_string(off0) + "|" + std::to_string(off1) + "|" + std::to_string(off2));
  EXPECT_EQ(info.PictureSizes.toStdString(), std::to_string(apic0.size()) + "|" +
                                                 std::to_string(apic1.size()) + "|" +
                                                 std::to_string(apic2.size()));
  // A frame with no field of its own is kept as text under its ID, with the leading zero dropped
  // and the inner one shown as a space.
  EXPECT_EQ(info.OtherFrames, "\"PRIV\"=own A");
}

// Text that is no number reads as 0 and does no harm, but a value above 255 fails the read. The
// number is stored before the count is looked at, so "7/256" keeps 7 and still ends with TagRead
// false.
TEST(ID3Reader, TrackNumberTexts) {
  struct Case {
    std::string text;
    int number, count;
    bool read;
  } cases[] = {{"7/12", 7, 12, true},  {"7", 7, 0, true},    {"A/B", 0, 0, true},
               {" 9 ", 9, 0, true},    {"300", 0, 0, false}, {"7/256", 7, 0, false},
               {"255/0", 255, 0, true}};
  for (const auto& c : cases) {
    const ID3TagInfo info = read(tag(frame("TRCK", std::string(1, '\0') + c.text)));
    EXPECT_EQ(info.TrackNumber, c.number) << c.text;
    EXPECT_EQ(info.TrackCount, c.count) << c.text;
    EXPECT_EQ(info.TagRead, c.read) << c.text;
  }
}

// A bad frame between two good ones: the walk stops there, what came before stays.
TEST(ID3Reader, BadFramesEndTheWalkAndKeepEarlierFields) {
  // The two huge sizes sit on either side of the signed 32-bit limit: adding an offset to
  // 0x7FFFFFF0 passes it, and 0x80000000 is negative when taken as signed. In the last case the
  // TALB frame follows the three letters directly, so the ID reads as TPET and the letters ALB
  // fall into the size, which then points far past the file.
  struct Case {
    const char* name;
    std::string bad;
  } cases[] = {
      {"zero size", frame("TPE1", "")},
      {"size past the file", "TPE1"_b + be32(0x7FFFFFF0) + "\0\0\0x"_b},
      {"size of 2^31", "TPE1"_b + be32(0x80000000u) + "\0\0\0x"_b},
      {"COMM without zero", frame("COMM", "\0engtext"_b)},
      {"WXXX without zero", frame("WXXX", "\0http://x"_b)},
      {"track above 255", frame("TRCK",
                                "\0"
                                "256"_b)},
      {"header cut off", "TPE"_b},
  };
  for (const auto& c : cases) {
    // The good TALB frame after the bad one is the probe: an album in the result would mean the
    // walk had gone on.
    const std::string frames = frame("TIT2", "\0kept"_b) + c.bad + frame("TALB", "\0never"_b);
    // The declared tag size covers the frames as built, even when a size inside lies.
    const ID3TagInfo info = read(tag(frames));
    EXPECT_FALSE(info.TagRead) << c.name;
    EXPECT_EQ(info.Title, "kept") << c.name;
    EXPECT_EQ(info.Album, "") << c.name;
  }
}

// A refused tag must leave no title and no syllables, not a half-filled record. Of the refusals,
// only the unsynchronised 2.3 tag comes with a message for the user.
TEST(ID3Reader, VersionsTwoToFourAreReadButNotAnUnsynchronisedVersion3Tag) {
  const Syllables la{{"la", 10}};
  const std::string v23 = frame("TIT2", "\0t"_b) + frame("SYLT", syltBody(la));
  const std::string v24 = frame24("TIT2", "\0t"_b) + frame24("SYLT", syltBody(la));
  const std::string v22 = frame22("TT2", "\0t"_b) + frame22("SLT", syltBody(la));
  struct Case {
    uint8_t major, flags;
    std::string frames;
    bool read;
    bool message;
  } cases[] = {{3, 0, v23, true, false},
               {3, 0x80, v23, false, true},
               {4, 0, v24, true, false},
               {2, 0, v22, true, false},
               {2, 0x40, v22, false, false},  // a compressed v2.2 tag:
                                              // no scheme to read it
               {5, 0, v24, false, false},
               {1, 0, v23, false, false}};
  for (const auto& c : cases) {
    const ID3TagInfo info = read(tag(c.frames, c.major, c.flags));
    EXPECT_EQ(info.TagRead, c.read) << int(c.major) << "/" << int(c.flags);
    EXPECT_EQ(info.SyltEntries.empty(), !c.read);
    EXPECT_EQ(info.Title.isEmpty(), !c.read);
    EXPECT_EQ(info.InfoMessage,
              c.message ? QString("This ID3 Tag is Unsyncronized.  This application is not "
                                  "equipped to read this kind of ID3 Tag.")
                        : QString());
  }
  EXPECT_FALSE(read("ID3\x03"_b).TagRead);  // shorter than a header
  EXPECT_FALSE(read("").TagRead);
}

// One song tagged as each version writes it: the same fields come out.
TEST(ID3Reader, EveryVersionGivesTheSameFields) {
  const Syllables syllables{{"Twin", 1000}, {"kle", 1500}, {"\nlit", 2000}, {"tle", 2500}};
  const std::string comm = "\0engshort\0the comment"_b;
  const std::string uslt = "\0engdesc\0la la"_b;
  const std::string wxxx = "\0home\0http://b"_b;
  const std::string trck =
      "\0"
      "7/12"_b;
  const std::string apic =
      "\0image/png\0\x03"
      "cover\0PNG"_b;
  // Version 2.2 names the image format with three letters and no closing zero, where the later
  // versions have a MIME type ended by one.
  const std::string pic =
      "\0PNG\x03"
      "cover\0PNG"_b;
  const std::string sylt = syltBody(syllables, "lyrics");
  const std::string v23 = frame("TIT2", "\0Title"_b) + frame("TPE1", "\0Artist"_b) +
                          frame("TYER",
                                "\0"
                                "2011"_b) +
                          frame("COMM", comm) + frame("USLT", uslt) + frame("WXXX", wxxx) +
                          frame("TRCK", trck) + frame("APIC", apic) + frame("SYLT", sylt);
  // The title is marked as UTF-8, which version 2.4 adds, and the year comes from TDRC, a full
  // date of which only 2011 may reach the Year field.
  const std::string v24 = frame24("TIT2", "\x03Title"_b) + frame24("TPE1", "\0Artist"_b) +
                          frame24("TDRC",
                                  "\0"
                                  "2011-09-27"_b) +
                          frame24("COMM", comm) + frame24("USLT", uslt) + frame24("WXXX", wxxx) +
                          frame24("TRCK", trck) + frame24("APIC", apic) + frame24("SYLT", sylt);
  const std::string v22 = frame22("TT2", "\0Title"_b) + frame22("TP1", "\0Artist"_b) +
                          frame22("TYE",
                                  "\0"
                                  "2011"_b) +
                          frame22("COM", comm) + frame22("ULT", uslt) + frame22("WXX", wxxx) +
                          frame22("TRK", trck) + frame22("PIC", pic) + frame22("SLT", sylt);
  // The 2.3 result is the yardstick for the other two, so it has to be sound first: two records
  // that both stayed empty would compare as equal.
  const ID3TagInfo want = read(tag(v23, 3, 0, 8));
  ASSERT_TRUE(want.TagRead);
  // Four syllables give five entries, as the reader adds one after the last.
  ASSERT_EQ(want.SyltEntries.size(), 5u);
  for (const auto& [major, frames] : {std::pair{4, v24}, std::pair{2, v22}}) {
    SCOPED_TRACE(major);
    const ID3TagInfo got = read(tag(frames, uint8_t(major), 0, 8));
    EXPECT_TRUE(got.TagRead);
    EXPECT_EQ(got.Title, want.Title);
    EXPECT_EQ(got.Artist, want.Artist);
    EXPECT_EQ(got.Year, "2011");
    EXPECT_EQ(got.Comment, want.Comment);
    EXPECT_EQ(got.Lyrics, want.Lyrics);
    EXPECT_EQ(got.Urls, want.Urls);
    EXPECT_EQ(got.TrackNumber, 7);
    EXPECT_EQ(got.TrackCount, 12);
    EXPECT_EQ(got.PictureTypes, "Front Cover");
    EXPECT_EQ(got.PictureDescriptions, "cover");
    EXPECT_EQ(got.SyltDescriptor, "lyrics");
    EXPECT_EQ(got.SyltText, want.SyltText);
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(got.SyltEntries.size(), want.SyltEntries.size());
    for (size_t i = 0; i < got.SyltEntries.size(); ++i) {
      EXPECT_EQ(got.SyltEntries[i].Syllable, want.SyltEntries[i].Syllable) << i;
      EXPECT_EQ(got.SyltEntries[i].TimeStamp, want.SyltEntries[i].TimeStamp) << i;
    }
  }
  // The picture's place is its frame header's offset in the file, as in version 2.3.
  const std::string v22Pic = frame22("TT2", "\0T"_b) + frame22("PIC", pic);
  // 10 bytes of tag header, 6 of the TT2 frame's header and 2 of its body put the PIC frame at 18.
  EXPECT_EQ(read(tag(v22Pic, 2)).PictureOffsets.toInt(), 10 + 6 + 2);
}

// Version 2.4's frame flags, sizes and text encodings.
TEST(ID3Reader, Version24FlagsSizesAndEncodings) {
  // The body is 305 bytes, stored synchsafe as 00 00 02 31. Read as a plain number that would be
  // 561, so mixing up the two codings shows here, while sizes up to 127 look the same in both.
  const std::string longComment = "\0eng\0"_b + std::string(300, 'c');  // a size above 127
  // The title holds FF before FE in the byte order mark and FF before 00 in each ÿ, the two kinds
  // of place where unsynchronisation puts in a zero that the reader must take out again.
  const std::string frames =
      frame24Unsynchronised("TIT2", "\x01" + utf16leWithBom(u"\u00FFj\u00FF"), true) +
      frame24("TPE1", "\x03\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0"_b) +  // UTF-8
      frame24("TALB", "\x02" + utf16be(u"\u65E5\u672C"), 0) +              // UTF-16BE, no mark
      frame24("TCON", "\x07\0Rock"_b, 0x40) +                              // a group byte in front
      frame24("TENC", "\0hidden"_b, 0x08 | 0x01) +  // compressed: not decoded
      frame24("TCOM", "\x01\0Comp"_b, 0x04) +       // encrypted: not decoded
      frame24("COMM", longComment);
  const ID3TagInfo info = read(tag(frames, 4, 0, 20));
  EXPECT_TRUE(info.TagRead);
  EXPECT_EQ(info.Title, QString::fromUtf16(u"\u00FFj\u00FF"));
  EXPECT_EQ(info.Artist, QString::fromUtf8("Жанна"));
  EXPECT_EQ(info.Album, QString::fromUtf8("日本"));
  EXPECT_EQ(info.Genre, "Rock");
  EXPECT_EQ(info.EncodedBy, "");
  EXPECT_EQ(info.Composer, "");
  EXPECT_EQ(info.Comment, QString(300, u'c'));

  // The tag's own flag unsynchronises every frame; an extended header with a CRC is skipped.
  const std::string unsyncTitle = unsynchronised("\x01" + utf16leWithBom(u"Hi"));
  // In version 2.4 the extended header's size includes its own four bytes: 4 + 3 + 5 = 12.
  const std::string ext = synchsafe(12) + "\x01\x20\x05"_b + "CRC!!"_b;
  const std::string whole = ext + frame24("TIT2", unsyncTitle);
  // 0xC0 joins 0x80, unsynchronised, with 0x40, extended header present; the frame itself carries
  // no such flag.
  const ID3TagInfo e = read("ID3\x04\0\xC0"_b + synchsafe(uint32_t(whole.size())) + whole);
  EXPECT_TRUE(e.TagRead);
  EXPECT_TRUE(e.ExtendedHeader);
  EXPECT_TRUE(e.HasCrc);
  EXPECT_EQ(e.Title, "Hi");
}

// Broken version 2.4 and 2.2 tags: the walk stops at the fault, keeps what came before, and
// never reads past the tag or the file.
TEST(ID3Reader, BrokenNewerAndOlderTagsStopAtTheFault) {
  const std::string kept24 = frame24("TIT2", "\0kept"_b);
  const std::string never24 = frame24("TALB", "\0never"_b);
  const std::string kept22 = frame22("TT2", "\0kept"_b);
  const std::string never22 = frame22("TAL", "\0never"_b);
  // The first size byte 0x85 would be 5 with its top bit masked off, and exactly five bytes
  // follow, so a lenient reader would go on to TALB and be caught. In the cases with a size past
  // the tag, enough bytes follow in the file, which shows that the tag's end is the limit and not
  // the file's.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"v2.4 size not synchsafe",
       tag(kept24 + "TPE1\0\0\0\x85\0\0"_b + std::string(5, 'x') + never24, 4)},
      {"v2.4 size past the tag",
       tag(kept24 + "TPE1"_b + synchsafe(40) + "\0\0\0x"_b, 4) + never24 + std::string(40, 'x')},
      {"v2.4 zero size", tag(kept24 + frame24("TPE1", "") + never24, 4)},
      {"v2.4 flag bytes fill the frame",
       tag(kept24 + frame24("TPE1", "\0\0\0\x05"_b, 0x01) + never24, 4)},
      {"v2.4 junk where a frame ID goes", tag(kept24 + frame24("tpe1", "\0x"_b) + never24, 4)},
      {"v2.2 size past the tag",
       tag(kept22 + "TP1\0\0\x30\0x"_b, 2) + never22 + std::string(48, 'x')},
      {"v2.2 zero size", tag(kept22 + frame22("TP1", "") + never22, 2)},
  };
  for (const auto& c : cases) {
    const ID3TagInfo info = read(c.bytes);
    EXPECT_FALSE(info.TagRead) << c.name;
    EXPECT_EQ(info.Title, "kept") << c.name;
    EXPECT_EQ(info.Album, "") << c.name;
  }

  // An extended header or a tag size past the file, and unsynchronised data cut after FF.
  const std::string longExt = "ID3\x04\0\x40"_b + synchsafe(30) + synchsafe(200) + "\x01\0"_b;
  // The tag claims 30 bytes and its extended header 200.
  EXPECT_FALSE(read(longExt).TagRead);
  EXPECT_FALSE(read("ID3\x04\0\0\x80\0\0\0"_b + kept24).TagRead);  // not a synchsafe size
  // The tag header promises the whole 15-byte frame but only 12 bytes are there. The title stays
  // empty instead of becoming "k": a frame is taken whole or not at all.
  const ID3TagInfo cut = read(tag(kept24, 4).substr(0, 10) + kept24.substr(0, 12));
  EXPECT_EQ(cut.Title, "");
  // The reverse case: the tag's size is too large, but the frame inside is complete.
  const ID3TagInfo past = read("ID3\x04\0\0"_b + synchsafe(5000) + kept24);
  EXPECT_TRUE(past.TagRead);  // the frames there are read up to the file's end
  EXPECT_EQ(past.Title, "kept");
  // The text ends in FF, so there is no next byte to test for an inserted zero, and the FF must be
  // kept.
  const ID3TagInfo ff = read(tag(frame24("TIT2", "\0a\xFF"_b, 0x02), 4));
  EXPECT_EQ(ff.Title, QString::fromUtf16(u"a\u00FF"));
}

TEST(ID3Reader, ExtendedHeaderWithCrcAndFlags) {
  const std::string frames = frame("TALB", "\0album"_b);
  // In version 2.3 the size leaves out its own four bytes: 2 for flags, 4 for the padding size and
  // 4 for the CRC make 10.
  std::string ext = be32(10) + "\x80\0"_b + be32(0) + "CRC!"_b;
  std::string bytes =
      "ID3\x03\x00\x60"_b + synchsafe(uint32_t(ext.size() + frames.size())) + ext + frames;
  ID3TagInfo info = read(bytes);
  EXPECT_TRUE(info.TagRead);
  EXPECT_TRUE(info.ExtendedHeader);
  EXPECT_TRUE(info.Experimental);
  EXPECT_TRUE(info.HasCrc);
  EXPECT_EQ(info.Album, "album");

  // Without the CRC, 2 + 4 bytes remain.
  ext = be32(6) + "\0\0"_b + be32(0);
  bytes = "ID3\x03\x00\x40"_b + synchsafe(uint32_t(ext.size() + frames.size())) + ext + frames;
  info = read(bytes);
  EXPECT_TRUE(info.TagRead);
  EXPECT_FALSE(info.HasCrc);
  EXPECT_EQ(info.Album, "album");

  // An extended-header size pointing past the file.
  bytes = "ID3\x03\x00\x40"_b + synchsafe(100) + be32(0x10000) + "\0\0"_b + be32(0);
  EXPECT_FALSE(read(bytes).TagRead);
}

TEST(ID3Reader, FileReadsResetAndUnreadableFilesLeaveTheRecord) {
  ID3TagInfo info;
  // A planted value tells "not touched" from "reset": a file that cannot be opened returns false
  // and keeps it, while a readable file without a tag returns true and clears it.
  info.Title = "stale";
  EXPECT_FALSE(modID3V230Reader::ReadID3Tag("/nonexistent/quorvel.mp3", info));
  EXPECT_EQ(info.Title, "stale");

  const auto none = writeTemp("notag.mp3", std::string(64, '\xAA'));
  EXPECT_TRUE(modID3V230Reader::ReadID3Tag(QString::fromStdString(none.string()), info));
  EXPECT_EQ(info.Title, "");
  EXPECT_FALSE(info.TagRead);

  // Counts the calls of the reader's callback. The 100 bytes after the tag add none, so the walk
  // ends within the tag.
  int frames = 0;
  const auto two =
      writeTemp("two.mp3", tag(frame("TIT2", "\0a"_b) + frame("TPE1", "\0b"_b), 3, 0, 30) +
                               std::string(100, '\xAA'));
  EXPECT_TRUE(
      modID3V230Reader::ReadID3Tag(QString::fromStdString(two.string()), info, [&] { ++frames; }));
  EXPECT_TRUE(info.TagRead);
  EXPECT_EQ(info.Artist, "b");
  EXPECT_EQ(frames, 3);  // two frames and the padding
}

TEST(ID3Reader, RealFiles) {
  // The skip returns from the function it stands in, so it must be in the test body, ahead of the
  // first readFile().
  QUORVEL_REQUIRE_TESTDATA();
  const ID3TagInfo v23 = readFile("mp3/music-metadata__Sinners_Prayer_id3v2.3.V2.mp3");
  EXPECT_TRUE(v23.TagRead);
  EXPECT_EQ(v23.Title, "Sinner's Prayer");
  // One separator means two pictures.
  EXPECT_EQ(v23.PictureTypes.count('|'), 1);
  EXPECT_FALSE(v23.Lyrics.isEmpty());

  // The same song tagged as version 2.4 gives the same fields.
  const ID3TagInfo v24 = readFile("mp3/music-metadata__Sinners_Prayer_id3v2.4.V2.mp3");
  EXPECT_TRUE(v24.TagRead);
  EXPECT_TRUE(v24.InfoMessage.isEmpty());
  // Pointers to members let one loop compare the text fields. PictureOffsets is not among them,
  // since it depends on how each file is laid out.
  for (auto field : {&ID3TagInfo::Title, &ID3TagInfo::Artist, &ID3TagInfo::Album, &ID3TagInfo::Year,
                     &ID3TagInfo::Comment, &ID3TagInfo::Lyrics, &ID3TagInfo::PictureTypes,
                     &ID3TagInfo::PictureDescriptions, &ID3TagInfo::PictureSizes})
    EXPECT_EQ(v24.*field, v23.*field);
  EXPECT_EQ(v24.TrackNumber, 1);
  EXPECT_EQ(v24.TrackCount, 10);

  const ID3TagInfo v22 = readFile("mp3/music-metadata__id3v2.2.mp3");
  EXPECT_TRUE(v22.TagRead);
  EXPECT_EQ(v22.Title, "You Are The One");
  EXPECT_EQ(v22.Artist, "Shiny Toy Guns");
  EXPECT_EQ(v22.Album, "We Are Pilots");
  EXPECT_EQ(v22.Year, "2006");
  EXPECT_EQ(v22.TrackNumber, 1);
  EXPECT_EQ(v22.TrackCount, 11);
  EXPECT_TRUE(v22.Lyrics.startsWith("Black rose & a radio fire"));
  EXPECT_EQ(v22.PictureTypes, "Other");

  const ID3TagInfo unsync24 = readFile("mp3/taglib__unsynch24.id3");
  EXPECT_TRUE(unsync24.TagRead);
  EXPECT_EQ(unsync24.Title, "Hi");

  const ID3TagInfo ext = readFile("mp3/taglib__extended-header.mp3");
  EXPECT_TRUE(ext.TagRead);
  EXPECT_TRUE(ext.ExtendedHeader);
  EXPECT_TRUE(ext.HasCrc);
  EXPECT_EQ(ext.Title, "Druids");
  EXPECT_EQ(ext.Artist, "Excelsis");
  EXPECT_EQ(ext.Year, "2013");
  EXPECT_EQ(ext.TrackNumber, 3);

  // The files themselves can be read, so readFile() passes, yet their tags are refused with the
  // message, unlike the unsynchronised 2.4 file above.
  for (const char* rel :
       {"mp3/music-metadata__issue-979_v23_unsync.mp3", "mp3/taglib__unsynch.id3"}) {
    const ID3TagInfo info = readFile(rel);
    EXPECT_FALSE(info.TagRead) << rel;
    EXPECT_TRUE(info.SyltEntries.empty()) << rel;
    EXPECT_EQ(info.InfoMessage.toStdString(), modID3V230Reader::kUnsyncMessage) << rel;
  }
}
