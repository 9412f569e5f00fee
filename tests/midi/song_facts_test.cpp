/*
 * Checks the facts read from a MIDI file's bytes: timing, format, melody channel, title, artist
 * and key. Small files are built in memory by smf() from joined event bytes and passed to
 * readSongFacts; readSongFactsFile does the same from disk and also says why a file was not read.
 * Both can take the facts of the song before, and some values are carried over from there when the
 * new file does not give them. Texts are padded to fixed widths, 30 for the title, 20 for the
 * artist and 3 for the tempo.
 */
#include "midi/song_facts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <filesystem>

#include "midi/midi_info_json.h"
#include "odd_files.h"
#include "smf_writer.h"
#include "testdata.h"

namespace quorvel {
namespace {

QByteArray bytes(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(char(uint8_t(v)));
  return b;
}

QByteArray qbytes(const std::vector<uint8_t>& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
std::string_view view(const QByteArray& b) {
  return {b.constData(), size_t(b.size())};
}

// A header chunk and one track chunk around `events` (the finders never walk the chunks).
QByteArray smf(int format, int division, const QByteArray& events) {
  testing::Track t;
  // The events go in as they are, followed by an end-of-track event, 00 FF 2F 00. A finder that
  // reads on past the last text runs into these four bytes.
  t.raw(view(events)).end();
  return qbytes(testing::smfFile(format, uint16_t(division), {t}));
}

// Events at delta time 0, to be joined into a track.
QByteArray meta(int type, const QByteArray& data) {
  return qbytes(testing::Track().meta(0, uint8_t(type), view(data)).bytes());
}

QByteArray tempo(int usPerQuarter) {
  return qbytes(testing::Track().tempo(0, uint32_t(usPerQuarter)).bytes());
}

TEST(SongFacts, TimingFromHeaderAndFirstTempo) {
  struct Case {
    const char* name;
    int format, division;
    QByteArray events;
    double divisionQuarter, msPerTick;
    int melody;
    const char* tempoText;
  };
  // DivisionQuarter is the header's division over 4, and MsPerTick is the first tempo over that,
  // over 4000: 500000 / 120 / 4000 = 1.0417. In an SMPTE division the high byte is minus the frame
  // rate and the low byte the ticks a frame: E2 78 is 30 * 120 = 3600 ticks a second and E7 28 is
  // 25 * 40 = 1000, with the tempo playing no part. TempoText is 60000000 over the tempo, rounded
  // half to even, so 62.5 gives 62 and 187.5 gives 188.
  const Case cases[] = {
      {"480 tpq at 500000", 1, 480, tempo(500000), 120, 500000.0 / 120 / 4000, 0, "120"},
      {"no tempo event", 0, 96, {}, 24, 500000.0 / 24 / 4000, 3, "120"},
      {"only the first tempo counts", 1, 96, tempo(1000000) + tempo(250000), 24,
       1000000.0 / 24 / 4000, 0, "60 "},
      {"62.5 bpm rounds to even", 1, 96, tempo(960000), 24, 960000.0 / 24 / 4000, 0, "62 "},
      {"187.5 bpm rounds to even", 1, 96, tempo(320000), 24, 320000.0 / 24 / 4000, 0, "188"},
      {"30 fps SMPTE", 1, 0xE278, tempo(500000), 0xE278 / 4.0, 1000.0 / 3600, 0, "120"},
      {"25 fps SMPTE, 40 ticks a frame", 1, 0xE728, {}, 0xE728 / 4.0, 1.0, 0, "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongFacts prev;
    // No case expects 7, so a melody channel carried over from the earlier song would be caught.
    prev.MelodyChannel = 7;
    const SongFacts f = readSongFacts(smf(c.format, c.division, c.events), prev);
    EXPECT_EQ(f.MidiFormat, c.format);
    EXPECT_DOUBLE_EQ(f.DivisionQuarter, c.divisionQuarter);
    EXPECT_DOUBLE_EQ(f.MsPerTick, c.msPerTick);
    EXPECT_EQ(f.MelodyChannel, c.melody);
    EXPECT_EQ(f.TempoText, QString::fromLatin1(c.tempoText));
  }
}

TEST(SongFacts, FormatTwoKeepsMelodyChannelAndShortFilesKeepTiming) {
  SongFacts prev;
  prev.MelodyChannel = 5;
  prev.MsPerTick = 2.5;
  EXPECT_EQ(readSongFacts(smf(2, 96, {}), prev).MelodyChannel, 5);

  // Too short for the header fields: nothing is invented, nothing crashes.
  for (const QByteArray& image :
       {QByteArray(), QByteArray("MThd"), QByteArray("MThd\0\0\0\6\0", 9), bytes({0xFF, 0x51}),
        bytes({0xFF, 0x03}), bytes({0xFF, 0x59, 2, 1})}) {
    // The images stop inside the header, or soon after the type of a meta event. The earlier
    // MsPerTick stays, the title is blank at its full width, and the tempo falls back to 120.
    const SongFacts f = readSongFacts(image, prev);
    EXPECT_EQ(f.MsPerTick, 2.5);
    EXPECT_EQ(f.TitleText, QString(30, u' '));
    EXPECT_EQ(f.ArtistText.size(), 20);
    EXPECT_EQ(f.TempoText, "120");
    EXPECT_FALSE(f.KeySignature);
    EXPECT_EQ(f.KeyName, "");
  }
}

TEST(SongFacts, AuthorFinder) {
  // Follows the short notice so that the bytes it runs on into are known: delta 0, FF, type 1 and
  // length 14, then twelve characters to fill the 20.
  const QByteArray tail = meta(0x01, "Words and more");
  struct Case {
    const char* name;
    QByteArray events;
    QString artist;
  };
  // The sign and marker cases take at most ten characters and pad them to 20, which cuts off
  // "Band!" and "Song". After "Dora" come just the four end-of-track bytes, so eight characters
  // and twelve blanks.
  const Case cases[] = {
      // The first 8 characters of the notice are skipped (so the space after the year
      // stays); a short name runs on into the bytes after the text.
      {"notice", meta(0x02, "(C) 1999 Ann") + tail,
       QString(" Ann") + QChar(0) + QChar(0xFF) + QChar(1) + QChar(14) + "Words and mo"},
      {"long notice", meta(0x02, "(C) 2004 Bob van der Berg Music"), " Bob van der Berg Mu"},
      {"upper-case sign", meta(0x01, "xx (C)Carla Dee Band!"), "Carla Dee           "},
      {"lower-case sign", meta(0x01, "xx (c)Dora"),
       QString("Dora") + QChar(0) + QChar(0xFF) + QChar(0x2F) + QChar(0) + QString(12, u' ')},
      {"marker bytes", bytes({0x12, 0x40, 0x01, 0x00, 0x7F}) + "Eve Marker Song",
       "Eve Marker          "},
      {"nothing", meta(0x01, "no sign here"), QString(20, u' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readSongFacts(smf(1, 96, c.events)).ArtistText, c.artist);
  }
}

TEST(SongFacts, TitleFinder) {
  struct Case {
    const char* name;
    QByteArray events;
    QString title;
  };
  // A track name wins over a text event even when it comes later in the file, and the marker bytes
  // give 15 characters. Text that is valid UTF-8 is read as such; a lone E9 is not, so it is read
  // as Windows-1252.
  const Case cases[] = {
      {"track name", meta(0x01, "Text first") + meta(0x03, "My Song"), "My Song"},
      {"cut to 30", meta(0x03, "A title that is much longer than thirty characters"),
       "A title that is much longer th"},
      {"empty track name", meta(0x03, ""), ""},
      {"marker bytes", bytes({0x00, 0x20, 0x24, 0x00, 0x04}) + "Fifteen chars!!AND MORE",
       "Fifteen chars!!"},
      {"text event", meta(0x01, "Only text"), "Only text"},
      {"UTF-8 title", meta(0x03, "Canci\xC3\xB3n"), QString::fromUtf8("Canción")},
      {"Windows-1252 title", meta(0x03, "Caf\xE9"), QString::fromUtf8("Café")},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readSongFacts(smf(1, 96, c.events)).TitleText, c.title.leftJustified(30, u' '));
  }
}

TEST(SongFacts, KeyNames) {
  struct Case {
    int s, m;
    const char* name;
  };
  // The first byte is a signed count of sharps, or of flats when negative, and the second is 1 for
  // minor: FD is -3, three flats, so C minor, Dom. Six sharps give no name, although six flats,
  // the same key in sound, give Fa#.
  const Case cases[] = {{0xFD, 1, "Dom"}, {0x06, 0, ""},    {0xFA, 0, "Fa#"}, {0xFA, 1, "Mibm"},
                        {0xFF, 0, "Fa"},  {0xFF, 1, "Rem"}, {0, 0, "Do"},     {0, 1, "Lam"},
                        {3, 1, "Fa#m"},   {5, 1, "Labm"},   {5, 0, "Si"},     {0xF9, 0, ""},
                        {0, 2, ""},       {7, 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.s << "/" << c.m);
    const SongFacts f = readSongFacts(smf(1, 96, meta(0x59, bytes({c.s, c.m}))));
    // The raw bytes are kept even when no name fits them, so an empty KeyName does not mean that
    // the file has no key signature.
    ASSERT_TRUE(f.KeySignature);
    EXPECT_EQ((*f.KeySignature)[0], c.s);
    EXPECT_EQ((*f.KeySignature)[1], c.m);
    EXPECT_EQ(f.KeyName, QString::fromLatin1(c.name));
  }
  EXPECT_FALSE(readSongFacts(smf(1, 96, {})).KeySignature);
}

TEST(SongFacts, UnreadableFileKeepsThePreviousImage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("song.mid");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(smf(1, 480, tempo(500000) + meta(0x03, "First")));
  out.close();
  bool ok = false;
  const SongFacts first = readSongFactsFile(path, {}, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(first.TitleText.trimmed(), "First");

  // Whatever is no regular file of at most 64 MB is not read, and nothing waits on a FIFO.
  ASSERT_TRUE(testing::makeFifo(dir.filePath("pipe.mid")));
  ASSERT_TRUE(testing::makeLink("/dev/zero", dir.filePath("zero.mid")));
  ASSERT_TRUE(testing::makeLink(dir.filePath("pipe.mid"), dir.filePath("link.mid")));
  // One byte over the limit, with a start like that of a MIDI file, so that the size is the reason
  // for the refusal. Being sparse, it takes next to no disk space.
  ASSERT_TRUE(testing::writeSparse(dir.filePath("huge.mid"), kMaxTextFileBytes + 1, "MThd"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mid"));
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"missing.mid", "no such file"},
      {"pipe.mid", "FIFO"},
      {"link.mid", "FIFO"},
      {"zero.mid", "device"},
      {"huge.mid", "larger than 64 MB"},
      {"folder.mid", "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FifoGuard guard(dir.filePath("pipe.mid"));
    QString error;
    const SongFacts again = readSongFactsFile(dir.filePath(c.name), first, &ok, &error);
    EXPECT_FALSE(guard.fired()) << "the read waited on the FIFO";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(c.why)) << qPrintable(error);
    EXPECT_EQ(again.FileImage, first.FileImage);
    EXPECT_EQ(again.TitleText, first.TitleText);
    // The new name is stored beside the old image, so after a failed read SongFileName and
    // FileImage belong to different songs.
    EXPECT_EQ(again.SongFileName, dir.filePath(c.name));
  }
}

TEST(SongFacts, ANameThatIsNotUtf8IsRead) {
  QTemporaryDir dir;
  // A lone E9 before the dot is not valid UTF-8, so the name is put together from raw local bytes.
  const QString path = fileNameFromLocal(localFileName(dir.path()) + "/caf\xE9.kar");
  const QByteArray song = smf(1, 480, tempo(500000) + meta(0x03, "Cafe"));
  ASSERT_TRUE(testing::writeRaw(path, song.toStdString()));
  bool ok = false;
  const SongFacts f = readSongFactsFile(path, {}, &ok);
  testing::removeRawEntries(dir.path());
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.FileImage, song);
  EXPECT_EQ(f.SongFileName, path);
}

TEST(SongFacts, InfoJson) {
  const SongFacts f =
      readSongFacts(smf(1, 480, tempo(500000) + meta(0x59, bytes({0xFD, 1})) + meta(0x03, "T")));
  const QJsonObject o = midiInfoJson(f, 210);
  EXPECT_EQ(o["kind"].toString(), "Midi");
  EXPECT_EQ(o["format"].toInt(), 1);
  EXPECT_EQ(o["midiTempo"].toInt(), 500000);
  EXPECT_EQ(o["divisionQuarter"].toDouble(), 120);
  EXPECT_DOUBLE_EQ(o["msPerTick"].toDouble(), 1.0416666666666667);
  EXPECT_EQ(o["title"].toString().size(), 30);
  EXPECT_EQ(o["artist"].toString().size(), 20);
  EXPECT_EQ(o["tempo"].toString(), "120");
  // The signature goes out as unsigned bytes, 253 and not -3.
  EXPECT_EQ(o["keySignature"].toArray(), (QJsonArray{253, 1}));
  EXPECT_EQ(o["keyName"].toString(), "Dom");
  EXPECT_EQ(o["lengthSeconds"].toDouble(), 210);
  EXPECT_EQ(o["melodyChannel"].toInt(), 0);
  EXPECT_TRUE(midiInfoJson(readSongFacts(smf(1, 96, {})), 0)["keySignature"].isNull());
}

TEST(SongFacts, RealFiles) {
  QUORVEL_REQUIRE_TESTDATA();
  const auto dir = testing::testdataDir() / "midi";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    bool ok = false;
    const SongFacts f = readSongFactsFile(QString::fromStdString(entry.path().string()), {}, &ok);
    EXPECT_TRUE(ok) << entry.path();
    EXPECT_EQ(f.TitleText.size(), 30);
    EXPECT_EQ(f.ArtistText.size(), 20);
    EXPECT_EQ(f.TempoText.size(), 3);
    ++seen;
  }
  // Without this, an empty folder would pass with nothing checked.
  EXPECT_GT(seen, 0);

  struct Known {
    const char* file;
    int format, melody;
    double msPerTick;
    const char* title;
    const char* tempo;
    const char* keyName;
  };
  const Known known[] = {
      {"openjdk__MidiSMPTE-30fps.mid", 1, 0, 1000.0 / 3600, "", "120", ""},
      {"midifilejs__MIDIBadHeaderSMTPE.mid", 0, 3, 1000.0 / (16 * 96), "", "120", ""},
      {"dwm__BOLTON.How_i_supposed_to_live_k.mid", 0, 3, 845070.0 / 24 / 4000,
       "HOW AM I SUPPOSED TO LIVE WITH", "71 ", "Sib"},
      {"dmidiplayer__twinkle.kar", 1, 0, 240000.0 / 48 / 4000, "twinkle", "250", ""},
      {"dwm__TakeABow.mid", 1, 0, 750000.0 / 30 / 4000, "Soft Karaoke", "80 ", "Lab"},
      {"dwm__BON_JOVI.Its_my_life_K.mid", 1, 0, 500083.0 / 30 / 4000, "It's My Life - Bon Jovi",
       "120", "Mib"},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(k.file);
    const SongFacts f = readSongFactsFile(QString::fromStdString((dir / k.file).string()));
    EXPECT_EQ(f.MidiFormat, k.format);
    EXPECT_EQ(f.MelodyChannel, k.melody);
    EXPECT_DOUBLE_EQ(f.MsPerTick, k.msPerTick);
    EXPECT_EQ(f.TitleText, QString::fromLatin1(k.title).leftJustified(30, u' '));
    EXPECT_EQ(f.TempoText, QString::fromLatin1(k.tempo));
    EXPECT_EQ(f.KeyName, QString::fromLatin1(k.keyName));
  }
  // A Windows-1252 copyright sign in the notice text.
  const SongFacts bonJovi =
      readSongFactsFile(QString::fromStdString((dir / "dwm__BON_JOVI.Its_my_life_K.mid").string()));
  EXPECT_EQ(bonJovi.ArtistText, QString::fromUtf8("t © 2000 by Mario Ro"));
}

}  // namespace
}  // namespace quorvel
