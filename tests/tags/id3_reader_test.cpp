#include <gtest/gtest.h>

#include "tag_bytes.h"
#include "tags/id3v230_reader.h"
#include "testdata.h"

using namespace quorvel;
using namespace tagtest;

namespace {

ID3TagInfo read(const std::string& bytes) {
  ID3TagInfo info;
  modID3V230Reader::ReadID3TagBytes(bytes, info);
  return info;
}

ID3TagInfo readFile(const std::string& rel) {
  ID3TagInfo info;
  EXPECT_TRUE(modID3V230Reader::ReadID3Tag(
      QString::fromStdString(quorvel::testing::testdataFile(rel).string()), info));
  return info;
}

}  // namespace

TEST(ID3Reader, DecodesTextCommentLinkPictureAndOtherFrames) {
  const std::string apic0 =
      "\0image/png\0\x00"
      "first\0PNGDATA"_b;
  const std::string apic1 =
      "\0image/jpeg\0\x03"
      "cover\0JPG"_b;
  const std::string apic2 = "\0image/jpeg\0\x19\0X"_b;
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
  const size_t off0 = 10 + frames.find("APIC");
  const size_t off1 = off0 + 10 + apic0.size(), off2 = off1 + 10 + apic1.size();
  EXPECT_EQ(info.PictureOffsets.toStdString(),
            std::to_string(off0) + "|" + std::to_string(off1) + "|" + std::to_string(off2));
  EXPECT_EQ(info.PictureSizes.toStdString(), std::to_string(apic0.size()) + "|" +
                                                 std::to_string(apic1.size()) + "|" +
                                                 std::to_string(apic2.size()));
  EXPECT_EQ(info.OtherFrames, "\"PRIV\"=own A");
}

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
    const std::string frames = frame("TIT2", "\0kept"_b) + c.bad + frame("TALB", "\0never"_b);
    // The declared tag size covers the frames as built, even when a size inside lies.
    const ID3TagInfo info = read(tag(frames));
    EXPECT_FALSE(info.TagRead) << c.name;
    EXPECT_EQ(info.Title, "kept") << c.name;
    EXPECT_EQ(info.Album, "") << c.name;
  }
}

TEST(ID3Reader, OnlyVersion3WithoutUnsynchronisationIsRead) {
  const std::string body =
      frame("TIT2", "\0t"_b) +
      frame("SYLT", syltBody(std::vector<std::pair<std::string, uint32_t>>{{"la", 10}}));
  struct Case {
    uint8_t major, flags;
    bool read;
    bool message;
  } cases[] = {
      {3, 0, true, false}, {2, 0, false, false}, {4, 0, false, false}, {3, 0x80, false, true}};
  for (const auto& c : cases) {
    const ID3TagInfo info = read(tag(body, c.major, c.flags));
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

TEST(ID3Reader, ExtendedHeaderWithCrcAndFlags) {
  const std::string frames = frame("TALB", "\0album"_b);
  std::string ext = be32(10) + "\x80\0"_b + be32(0) + "CRC!"_b;
  std::string bytes =
      "ID3\x03\x00\x60"_b + synchsafe(uint32_t(ext.size() + frames.size())) + ext + frames;
  ID3TagInfo info = read(bytes);
  EXPECT_TRUE(info.TagRead);
  EXPECT_TRUE(info.ExtendedHeader);
  EXPECT_TRUE(info.Experimental);
  EXPECT_TRUE(info.HasCrc);
  EXPECT_EQ(info.Album, "album");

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
  info.Title = "stale";
  EXPECT_FALSE(modID3V230Reader::ReadID3Tag("/nonexistent/quorvel.mp3", info));
  EXPECT_EQ(info.Title, "stale");

  const auto none = writeTemp("notag.mp3", std::string(64, '\xAA'));
  EXPECT_TRUE(modID3V230Reader::ReadID3Tag(QString::fromStdString(none.string()), info));
  EXPECT_EQ(info.Title, "");
  EXPECT_FALSE(info.TagRead);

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
  QUORVEL_REQUIRE_TESTDATA();
  const ID3TagInfo v23 = readFile("mp3/music-metadata__Sinners_Prayer_id3v2.3.V2.mp3");
  EXPECT_TRUE(v23.TagRead);
  EXPECT_EQ(v23.Title, "Sinner's Prayer");
  EXPECT_EQ(v23.PictureTypes.count('|'), 1);
  EXPECT_FALSE(v23.Lyrics.isEmpty());

  for (const char* rel : {"mp3/music-metadata__Sinners_Prayer_id3v2.4.V2.mp3",
                          "mp3/music-metadata__id3v2.2.mp3", "mp3/taglib__extended-header.mp3"}) {
    const ID3TagInfo info = readFile(rel);
    EXPECT_FALSE(info.TagRead) << rel;
    EXPECT_EQ(info.Title, "") << rel;
    EXPECT_EQ(info.Lyrics, "") << rel;
    EXPECT_TRUE(info.InfoMessage.isEmpty()) << rel;
  }
  for (const char* rel :
       {"mp3/music-metadata__issue-979_v23_unsync.mp3", "mp3/taglib__unsynch.id3"}) {
    const ID3TagInfo info = readFile(rel);
    EXPECT_FALSE(info.TagRead) << rel;
    EXPECT_TRUE(info.SyltEntries.empty()) << rel;
    EXPECT_EQ(info.InfoMessage.toStdString(), modID3V230Reader::kUnsyncMessage) << rel;
  }
}
