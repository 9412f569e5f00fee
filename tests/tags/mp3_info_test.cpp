/*
 * Checks what the MP3 reader reports about a file: its ID3v1 and Lyrics3 end tags, the facts of
 * its first MPEG frame, and the duration and size. Many cases put bytes together in memory and
 * hand them to ReadMp3InfoBytes; ReadMp3Info takes a path, so those cases write a file first or
 * use a sample. The tests share kAudio and the id3v1 helper and keep no state between them. The
 * last ones cover the JSON object built from the same facts, a 300 MB file, and paths that are no
 * regular files.
 */
#include "tags/mp3_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "odd_files.h"
#include "tag_bytes.h"
#include "tags/id3v230_reader.h"
#include "tags/sylt_lyrics.h"
#include "tags/tag_json.h"
#include "testdata.h"

using namespace quorvel;
using namespace tagtest;

namespace {

// One MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz, stereo) and some audio bytes.
const std::string kAudio = "\xFF\xFB\x90\x64"_b + std::string(600, '\x55');

// The artist (space-padded) and album these tests read back.
std::string id3v1(const std::string& title, const std::string& comment, uint8_t genre = 12) {
  // Two leading spaces, six letters and 22 trailing spaces fill the 30-byte field. No zero byte
  // ends the artist, so the reader has to stop at the field's edge and trim both sides.
  return v1({title, "  Artist" + std::string(22, ' '), "Album", "1999", comment, genre});
}

Mp3Info readFile(const std::string& rel) {
  return mMP3::ReadMp3Info(QString::fromStdString(quorvel::testing::testdataFile(rel).string()));
}

}  // namespace

TEST(Id3v1, FieldsWithoutZeroBytesOrPadding) {
  Mp3Info info = mMP3::ReadMp3InfoBytes(kAudio + id3v1(" My Title", "caf\xE9 note"));
  EXPECT_TRUE(info.HasID3v1);
  EXPECT_EQ(info.Title, "My Title");
  EXPECT_EQ(info.Artist, "Artist");
  EXPECT_EQ(info.Album, "Album");
  EXPECT_EQ(info.Year, "1999");
  EXPECT_EQ(info.Comment, QString::fromUtf8("café note"));
  // The number is the stored byte plus one: 12 reads as 13 and, further down, 255 as 256, which no
  // longer fits in a byte.
  EXPECT_EQ(info.GenreNumber, 13);

  // ID3v1.1: the track number behind the comment's zero is not comment text.
  std::string v11 = id3v1("T", "note", 255);
  // TAG, three 30-byte fields and the 4-byte year come first, so the comment starts at 97 and its
  // last byte lies at 126. Behind a zero byte, ID3v1.1 takes that last byte as the track number.
  v11[3 + 30 * 3 + 4 + 29] = '\x05';
  info = mMP3::ReadMp3InfoBytes(kAudio + v11);
  EXPECT_EQ(info.Comment, "note");
  EXPECT_EQ(info.GenreNumber, 256);

  for (const std::string& bytes : {std::string("TAG"), kAudio, std::string()}) {
    info = mMP3::ReadMp3InfoBytes(bytes);
    EXPECT_FALSE(info.HasID3v1);
    EXPECT_EQ(info.Title, "");
  }
}

TEST(Lyrics3, FoundBeforeId3v1OrAtTheEndAndCheckedThroughout) {
  const std::string lyr = "[00:01]hello\r\n[00:02]world  ";
  const std::string good = lyrics3({{"IND", "10"}, {"LYR", lyr}, {"ETT", "title"}});
  std::string lyingDigits = good;
  // The tag ends with six size digits and the nine characters of LYRICS200, so the digits start 15
  // bytes from the end. 999999 points far before the start of the data.
  lyingDigits.replace(lyingDigits.size() - 15, 6, "999999");
  std::string lyingField = lyrics3({{"IND", "10"}, {"LYR", "short"}});
  lyingField.replace(lyingField.find("LYR") + 3, 5, "00900");
  std::string notDigits = good;
  notDigits.replace(notDigits.size() - 15, 6, "00x063");

  // has and read are separate results: a tag with one of its two markers damaged is still present,
  // but it is not read, and the text is compared for read tags alone. In the first two rows the
  // two spaces at the end of the LYR field are dropped.
  struct Case {
    const char* name;
    std::string tail;
    bool hasV1, has, read;
    QString text;
  } cases[] = {
      {"with ID3v1", good + id3v1("t", "c"), true, true, true, "[00:01]hello\r\n[00:02]world"},
      {"at the end", good, false, true, true, "[00:01]hello\r\n[00:02]world"},
      {"LYR first", lyrics3({{"LYR", "x"}, {"IND", "10"}}), false, true, true, "x"},
      {"empty LYR", lyrics3({{"IND", "10"}, {"LYR", ""}}), false, true, true, ""},
      {"broken begin", lyrics3({{"LYR", "x"}}, "LYRICSBEGXN"), false, true, false, ""},
      {"broken end", lyrics3({{"LYR", "x"}}, "LYRICSBEGIN", "LYRICS2OO"), false, true, false, ""},
      {"size digits lie", lyingDigits, false, true, false, ""},
      {"size not digits", notDigits, false, true, false, ""},
      {"field size lies", lyingField, false, true, false, ""},
      {"no marker", "LYRICXBEGIN00005LYR", false, false, false, ""},
  };
  for (const auto& c : cases) {
    const Mp3Info info = mMP3::ReadMp3InfoBytes(kAudio + c.tail);
    EXPECT_EQ(info.HasID3v1, c.hasV1) << c.name;
    EXPECT_EQ(info.HasLyrics3, c.has) << c.name;
    EXPECT_EQ(info.Lyrics3Read, c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(info.Lyrics3Text, c.text) << c.name;
    }
  }
  // A tag whose size reaches back past the start of the file.
  EXPECT_FALSE(mMP3::ReadMp3InfoBytes("000100LYRICS200"_b).Lyrics3Read);
}

TEST(Lyrics3, RealFiles) {
  QUORVEL_REQUIRE_TESTDATA();
  struct Case {
    const char* file;
    bool hasV1, has, read;
    const char* text;
  } cases[] = {
      {"mp3/sdlmixerx__lyrics3v2.mp3", false, true, true, ""},
      {"mp3/sdlmixerx__lyrics3v2withID3v1.mp3", true, true, true, ""},
      {"mp3/sdlmixerx__lyrics3v2withID3v1-invalid.mp3", true, true, false, ""},
      {"mp3/taglib__lyrics3v2.mp3", false, true, true, ""},
      {"mp3/music-metadata__APEv2+Lyrics3v2.mp3", true, true, true, ""},
      {"mp3/sdlmixerx__notags.mp3", false, false, false, ""},
  };
  for (const auto& c : cases) {
    const Mp3Info info = readFile(c.file);
    EXPECT_EQ(info.HasID3v1, c.hasV1) << c.file;
    EXPECT_EQ(info.HasLyrics3, c.has) << c.file;
    EXPECT_EQ(info.Lyrics3Read, c.read) << c.file;
    EXPECT_EQ(info.Lyrics3Text, c.text) << c.file;
  }
  const Mp3Info v1 = readFile("mp3/sdlmixerx__lyrics3v2withID3v1.mp3");
  // The 30-character title fills its field, while the comment's 28 characters leave room for the
  // zero and the track number of ID3v1.1.
  EXPECT_EQ(v1.Title, "TITLE1234567890123456789012345");
  EXPECT_EQ(v1.Comment, "COMMENT123456789012345678901");
  EXPECT_EQ(v1.GenreNumber, 14);
}

TEST(FirstFrame, HeaderFactsByByte) {
  // Each row sets a header against the strings expected from its bits. In FF FA C5 09 the cleared
  // lowest bit of FA announces a CRC. The top four bits of C5 select 224 Kbps and the next two the
  // 48 rate. In 09 the top two bits give Stereo, bit 3 is set, bit 2 is clear, and the lowest two
  // give the emphasis.
  struct Case {
    std::string header;
    const char *version, *layer, *rate, *bitrate, *mode, *emphasis, *crc, *bit3, *bit2;
  } cases[] = {
      {"\xFF\xFB\x90\x64"_b, "MPEG 1.0", "layer 3", "44.1 Hz", "128 Kbps", "Joint Stereo", "None",
       "No", "No", "Yes"},
      {"\xFF\xFA\xC5\x09"_b, "MPEG 1.0", "layer 3", "48 Hz", "224 Kbps", "Stereo", "50/15 microsec",
       "Yes", "Yes", "No"},
      {"\xFF\xFD\x58\xC3"_b, "MPEG 1.0", "layer 2", "32 Hz", "64 Kbps", "Mono", "CITT j. 17", "No",
       "No", "No"},
      {"\xFF\xFE\xF0\x82"_b, "MPEG 1.0", "layer 1", "44.1 Hz", "320 Kbps", "2 Channel", "invalid",
       "Yes", "No", "No"},
      {"\xFF\xF3\x48\xC4"_b, "MPEG 2.0", "layer 3", "16 Hz", "32 Kbps", "Mono", "None", "No", "No",
       "Yes"},
      {"\xFF\xF4\xE4\x00"_b, "MPEG 2.0", "layer 2", "24 Hz", "160 Kbps", "Stereo", "None", "Yes",
       "No", "No"},
  };
  for (const auto& c : cases) {
    // Junk first, with a lone 0xFF that is not a frame sync.
    const Mp3Info info =
        mMP3::ReadMp3InfoBytes("ab\xFF\x10"_b + c.header + std::string(40000, '\0'));
    EXPECT_EQ(info.Version, c.version) << c.bitrate;
    EXPECT_EQ(info.Layer, c.layer) << c.bitrate;
    EXPECT_EQ(info.SampleRate, c.rate) << c.bitrate;
    EXPECT_EQ(info.Bitrate, c.bitrate) << c.bitrate;
    EXPECT_EQ(info.ChannelMode, c.mode) << c.bitrate;
    EXPECT_EQ(info.Emphasis, c.emphasis) << c.bitrate;
    EXPECT_EQ(info.CrcProtected, c.crc) << c.bitrate;
    EXPECT_EQ(info.HeaderBit3, c.bit3) << c.bitrate;
    EXPECT_EQ(info.HeaderBit2, c.bit2) << c.bitrate;
  }

  // A free-format MPEG-2 frame (bit rate 0) has no plain duration.
  EXPECT_EQ(mMP3::ReadMp3InfoBytes("\xFF\xF3\x08\x00"_b + std::string(100, '\0')).Duration, "");

  // No frame sync in the first 4096 bytes: no frame facts, the size still.
  const Mp3Info none = mMP3::ReadMp3InfoBytes(std::string(4096, '\0') + "\xFF\xFB\x90\x64"_b);
  // The header sits at offset 4096, the first byte outside the window, so the frame strings stay
  // empty. The size needs no frame: 4100 bytes round to 0.00 MB.
  EXPECT_EQ(none.Bitrate, "");
  EXPECT_EQ(none.Layer, "");
  EXPECT_EQ(none.Duration, "");
  EXPECT_EQ(none.FileSize, "0.00 MB");
}

TEST(FirstFrame, SearchStartsBehindAnId3v2Tag) {
  // A UTF-16 title's byte-order mark (FF FE) inside the tag is not a frame sync.
  const std::string tagged = tag(frame("TIT2", "\x01\xFF\xFEh\0i\0"_b)) + kAudio;
  // FE has its three top bits set like the second byte of a real header, so a search begun inside
  // the tag would take FF FE for a frame.
  Mp3Info info = mMP3::ReadMp3InfoBytes(tagged);
  EXPECT_EQ(info.Layer, "layer 3");
  EXPECT_EQ(info.Bitrate, "128 Kbps");
  // The 4096-byte window starts behind the tag, so a tag longer than that (cover art) does
  // not hide the frame, and the duration counts the audio, not the picture.
  const std::string audio = "\xFF\xFB\x90\x64"_b + std::string(64000 - 4, '\x55');
  const Mp3Info plain = mMP3::ReadMp3InfoBytes(audio);
  ASSERT_EQ(plain.Duration, "00:04");  // 64000 bytes at 16 bytes a millisecond
  // The tag has to be skipped in all three versions. Counted as audio, its 300000 bytes would add
  // 18750 ms at 16 bytes a millisecond and turn 00:04 into 00:22.
  for (const int version : {2, 3, 4}) {
    SCOPED_TRACE(version);
    info = mMP3::ReadMp3InfoBytes(tag(frame("TIT2", "\0x"_b), uint8_t(version), 0, 300000) + audio);
    EXPECT_EQ(info.Layer, "layer 3");
    EXPECT_EQ(info.Bitrate, "128 Kbps");
    EXPECT_EQ(info.Duration, plain.Duration);
  }
  // The same from a file: more than the usual head is read when the tag is that long.
  QTemporaryDir dir;
  const QString art = dir.filePath("cover.mp3");
  {
    // The block ends the life of f, which closes the file and writes out its buffer before the
    // reader opens the path.
    QFile f(art);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = tag(frame("TIT2", "\0x"_b), 3, 0, 300000) + audio;
    f.write(bytes.data(), qint64(bytes.size()));
  }
  info = mMP3::ReadMp3Info(art);
  EXPECT_EQ(info.Layer, "layer 3");
  EXPECT_EQ(info.Duration, plain.Duration);

  QUORVEL_REQUIRE_TESTDATA();
  info = readFile("mp3/rust-id3__SYLT.mp3");
  EXPECT_EQ(info.Layer, "layer 3");
  EXPECT_EQ(info.ChannelMode, "Mono");
  EXPECT_EQ(info.SampleRate, "44.1 Hz");
  EXPECT_EQ(info.Duration, "00:01");
}

TEST(FirstFrame, XingFrameCountGivesDurationAndAverage) {
  // The 32 zero bytes take the place of an MPEG-1 stereo frame's side information, which puts Xing
  // at offset 36. The value 15 sets four flags, the lowest of which announces the frame count. The
  // size matters because the average bit rate is worked out from it.
  auto xing = [](uint32_t frames, size_t size) {
    std::string f = "\xFF\xFB\x90\x64"_b + std::string(32, '\0') + "Xing" + be32(15) + be32(frames);
    f.resize(size, '\0');
    return f;
  };
  // At 115/3 frames a second, 115 * 1200 frames last 3600 s, and the expected hour shows that the
  // further 57 add no second. One frame decides between the next two rows: 95 frames give one
  // second and 16000 * 8 / 1 = 128 Kbit, 96 give two seconds and 64 Kbit. In the last row
  // 0x01FFFFFF counts as 0xFFFFFF, or 16777215 frames.
  struct Case {
    uint32_t frames;
    size_t size;
    const char *duration, *bitrate;
  } cases[] = {
      {57 + 115 * 1200, 57600000, "01:00:00", "128 Kbit (VBR)"},  // 38 1/3 frames a second
      {57 + 38, 16000, "00:01", "128 Kbit (VBR)"},
      {57 + 39, 16000, "00:02", "64 Kbit (VBR)"},
      {0x01FFFFFF, 1000, "121:34:25", "0 Kbit (VBR)"},  // the low three bytes of the count
  };
  for (const auto& c : cases) {
    const Mp3Info info = mMP3::ReadMp3InfoBytes(xing(c.frames, c.size));
    EXPECT_EQ(info.Duration, c.duration) << c.frames;
    EXPECT_EQ(info.Bitrate, c.bitrate) << c.frames;
  }
}

TEST(FirstFrame, LameConstantBitRateFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string wav = dir.filePath("tone.wav").toStdString();
  const std::string mp3 = dir.filePath("tone.mp3").toStdString();
  // The && passes on a failure of either tool, so a machine without sox or lame skips the test
  // instead of failing it.
  const std::string cmd = "sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                          "' synth 7 sine 440 >/dev/null 2>&1 && lame --quiet -b 128 -m s '" + wav +
                          "' '" + mp3 + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sox or lame not available";
  const Mp3Info info = mMP3::ReadMp3Info(QString::fromStdString(mp3));
  const auto size = std::filesystem::file_size(mp3);
  EXPECT_EQ(info.Bitrate, "128 Kbps");
  EXPECT_EQ(info.SampleRate, "44.1 Hz");
  EXPECT_EQ(info.ChannelMode, "Stereo");
  EXPECT_EQ(info.Version, "MPEG 1.0");
  EXPECT_EQ(info.Layer, "layer 3");
  EXPECT_EQ(info.CrcProtected, "No");
  EXPECT_EQ(info.Emphasis, "None");
  // 128 kbit/s is 16000 bytes a second. The real file size is used, not the nominal 7 seconds,
  // because the encoder adds padding; the division drops the part of a second.
  const auto seconds = size / 16000;
  ASSERT_GE(seconds, 6u);
  EXPECT_EQ(info.Duration, QString::asprintf("00:%02d", int(seconds)));
  EXPECT_EQ(info.FileSize, QString::asprintf("%.2f MB", double(size) / 1048576));
  EXPECT_FALSE(info.HasID3v1);
  EXPECT_FALSE(info.HasLyrics3);
}

TEST(TagJson, AudioInfoObject) {
  // SYLT stands behind the audio here, outside any tag, and must still count for hasSylt. The file
  // has a little over 2000700 bytes, which is 125 s at 16 bytes a millisecond.
  const auto file = writeTemp("json.mp3", kAudio + "SYLT" + std::string(2'000'000, '\0') +
                                              lyrics3({{"LYR", "[00:01]la"}}) + id3v1("Song", "c"));
  const QJsonObject o = tags::audioTagJson(QString::fromStdString(file.string()));
  const QJsonObject expected = QJsonDocument::fromJson(R"({
    "id3v1": {"present": true, "title": "Song", "artist": "Artist", "album": "Album",
              "year": "1999", "comment": "c", "genreNumber": 13},
    "lyrics3": {"present": true, "read": true, "text": "[00:01]la"},
    "hasSylt": true,
    "mp3": {"bitrate": "128 Kbps", "channelMode": "Joint Stereo", "sampleRate": "44.1 Hz",
            "layer": "layer 3", "version": "MPEG 1.0", "duration": "02:05",
            "crcProtected": "No", "emphasis": "None", "fileSize": "1.91 MB"}})")
                                   .object();
  EXPECT_EQ(o, expected) << QJsonDocument(o).toJson().toStdString();

  // toString and toBool fall back to an empty string and false for an absent or null value, so
  // these checks hold whether a key is left out or empty.
  const QJsonObject missing = tags::audioTagJson("/nonexistent/x.mp3");
  EXPECT_EQ(missing["mp3"].toObject()["bitrate"].toString(), "");
  EXPECT_FALSE(missing["id3v1"].toObject()["present"].toBool());
  EXPECT_FALSE(missing["hasSylt"].toBool());
}

// A long recording is not held whole: its first frame, its end tags and its size still
// come out as from a small file. 300 MB, sparse, so it costs no disk.
TEST(TagFiles, ALargeFileIsReadAtItsStartAndItsEnd) {
  QTemporaryDir dir;
  const QString p = dir.filePath("long.mp3");
  // SYLT stands at the front, Lyrics3 and ID3v1 at the very end, so both ends have to be read for
  // the checks below to hold.
  const std::string head = tag(frame("SYLT", syltBody(std::vector<std::pair<std::string, uint32_t>>{
                                                 {"/la", 1000}, {"la", 1500}}))) +
                           kAudio;
  const std::string tail = lyrics3({{"IND", "10"}, {"LYR", "[00:01]la"}}) + id3v1("Long", "c");
  const qint64 size = qint64(300) << 20;
  ASSERT_TRUE(quorvel::testing::writeSparse(p, size, head, tail));

  const Mp3Info info = mMP3::ReadMp3Info(p);
  EXPECT_EQ(info.Title, "Long");
  EXPECT_TRUE(info.Lyrics3Read);
  EXPECT_EQ(info.Lyrics3Text, "[00:01]la");
  EXPECT_EQ(info.Layer, "layer 3");
  EXPECT_EQ(info.FileSize, "300.00 MB");
  // The division gives 19660800 ms. The 800 ms beyond the expected time leave room for the few
  // bytes of tags, whether or not they count as audio.
  EXPECT_EQ(info.Duration, "05:27:40");  // 314572800 bytes at 16 bytes a millisecond

  ID3TagInfo id3;
  ASSERT_TRUE(modID3V230Reader::ReadID3Tag(p, id3));
  EXPECT_TRUE(id3.TagRead);
  ASSERT_EQ(id3.SyltEntries.size(), 3u);
  EXPECT_EQ(id3.SyltEntries[1].Syllable, "la");
  EXPECT_EQ(sylt::SyltContr(p), true);
}

TEST(TagFiles, WhatIsNoRegularFileGivesNothingAndNothingWaits) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.mp3");
  ASSERT_TRUE(quorvel::testing::makeFifo(fifo));
  ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", dir.filePath("zero.mp3")));
  ASSERT_TRUE(quorvel::testing::makeLink(fifo, dir.filePath("link.mp3")));
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // a reader has to find out what a path is before it reads. Links must be judged by their target;
  // the dot is the directory itself.
  for (const char* name : {"pipe.mp3", "zero.mp3", "link.mp3", "."}) {
    SCOPED_TRACE(name);
    const QString p = dir.filePath(name);
    quorvel::testing::FifoGuard guard(fifo);
    EXPECT_EQ(mMP3::ReadMp3Info(p).FileSize, "");
    // nullopt says that the file could not be searched, while false is the answer for a searched
    // file without SYLT.
    EXPECT_EQ(sylt::SyltContr(p), std::nullopt);
    ID3TagInfo id3;
    id3.Title = "kept";
    EXPECT_FALSE(modID3V230Reader::ReadID3Tag(p, id3));
    // A failed read must leave the caller's record as it was.
    EXPECT_EQ(id3.Title, "kept");
    EXPECT_FALSE(guard.fired()) << "a reader waited on the FIFO";
  }
}
