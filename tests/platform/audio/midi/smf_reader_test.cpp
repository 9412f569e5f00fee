/*
 * Builds small songs in memory, damages some of them, and checks what parseSmf makes of the bytes;
 * a last test does the same with real files. Track collects the events of one track, smfFile joins
 * tracks into a file, and parse fills an SmfSong whose events, marks and lengths are then
 * compared. Damage in the header must refuse the song, while damage inside a track may cost only
 * the rest of that track. In the marks, list 2 holds lyrics and list 3 holds text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/audio/midi/smf.h"
#include "smf_writer.h"
#include "testdata.h"

using namespace quorvel::audio::midi;
using quorvel::testing::smfFile;
using quorvel::testing::Track;

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Keys of the sounding note-ons in event order. A note-on with velocity 0 is a release in MIDI, so
// it is left out.
std::vector<int> noteOnKeys(const SmfSong& s) {
  std::vector<int> keys;
  for (const Event& e : s.events)
    if (e.kind == EventKind::Channel && (e.status & 0xF0) == 0x90 && e.d2) keys.push_back(e.d1);
  return keys;
}

bool parse(const std::vector<uint8_t>& b, SmfSong& s) {
  return parseSmf(b.data(), b.size(), s);
}

// Two tracks: a conductor with tempo and a lyric, and a melody of three notes.
std::vector<uint8_t> goodSong() {
  Track t0, t1;
  t0.tempo(0, 500000).meta(96, 0x05, "la").end(96);
  t1.ev(0, {0xC0, 5}).ev(0, {0x90, 60, 100}).ev(48, {0x80, 60, 0});
  // The two-byte events carry no status and run under the 0x90 before them. {0x62, 0} has velocity
  // 0 and counts as a release; {0x64, 90} is the third note-on.
  t1.ev(0, {0x90, 62, 100}).ev(48, {0x62, 0}).ev(0, {0x64, 90}).ev(48, {0x80, 64, 0}).end();
  return smfFile(1, 96, {t0, t1});
}

// Wraps a song in a RIFF container of type RMID. RIFF sizes are little-endian, unlike those of the
// song inside. The outer size counts the 4 bytes of the type, the 8 of the data chunk's header and
// the song.
std::vector<uint8_t> riffWrap(const std::vector<uint8_t>& smf) {
  std::vector<uint8_t> o{'R', 'I', 'F', 'F'};
  auto le = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
  };
  le(uint32_t(4 + 8 + smf.size()));
  o.insert(o.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  le(uint32_t(smf.size()));
  o.insert(o.end(), smf.begin(), smf.end());
  return o;
}

}  // namespace

TEST(SmfReader, DamagedAndBadInput) {
  const std::vector<uint8_t> good = goodSong();
  // File header 14, chunk header 8, conductor events 17 (tempo 7, lyric 6, end 4), chunk header 8:
  // 47. The melody track's length field is the 4 bytes before this.
  const size_t track1 = 14 + 8 + 17 + 8;  // start of the melody track's events
  // Each case edits its own copy, so the good song stays whole for the next one.
  auto with = [&](auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    size_t notes;  // note-ons expected when ok
  };
  std::vector<uint8_t> junkChunk = good;
  // A chunk of unknown type with 3 bytes of data, put right after the file header. It must be
  // skipped by its length.
  const uint8_t junk[] = {'J', 'u', 'n', 'k', 0, 0, 0, 3, 1, 2, 3};
  junkChunk.insert(junkChunk.begin() + 14, std::begin(junk), std::end(junk));
  // In the file header, bytes 4-7 are the length, 8-9 the format, 10-11 the track count and 12-13
  // the division. Cutting 9 bytes from the end removes the End-of-Track (4), the last note-off (4)
  // and the velocity of the third note-on, which leaves two notes; cutting 4 removes only the
  // End-of-Track.
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"garbage", std::vector<uint8_t>(200, 0x55), false, 0},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), false, 0},
      {"format 3", with([](auto& b) { b[9] = 3; }), false, 0},
      {"zero tracks declared", with([](auto& b) { b[11] = 0; }), false, 0},
      {"division 0", with([](auto& b) { b[12] = b[13] = 0; }), false, 0},
      {"SMPTE -16 fps", with([](auto& b) { b[12] = 0xF0, b[13] = 0x60; }), false, 0},
      {"no track chunk", std::vector<uint8_t>(good.begin(), good.begin() + 14), false, 0},
      {"header length past the end", with([](auto& b) { b[4] = 0x7F; }), false, 0},
      {"65535 tracks declared", with([](auto& b) { b[10] = b[11] = 0xFF; }), true, 3},
      {"4 GB chunk length", with([&](auto& b) { std::fill_n(b.begin() + track1 - 4, 4, 0xFF); }),
       true, 3},
      {"junk chunk before the tracks", junkChunk, true, 3},
      {"junk bytes after the last track", with([](auto& b) {
         // Five bytes are too few for the 8-byte header of another chunk.
         b.insert(b.end(), {'r', 'k', 0, 0, 0x12});
       }),
       true, 3},
      {"truncated last track", std::vector<uint8_t>(good.begin(), good.end() - 9), true, 2},
      {"RIFF RMID", riffWrap(good), true, 3},
      {"RIFF that is not RMID", with([](auto& b) { b = riffWrap(b), b[8] = 'W'; }), false, 0},
      {"missing End-of-Track", std::vector<uint8_t>(good.begin(), good.end() - 4), true, 3},
  };
  for (const Case& c : cases) {
    SmfSong s;
    EXPECT_EQ(parse(c.bytes, s), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(noteOnKeys(s).size(), c.notes) << c.name;
    }
  }
}

TEST(SmfReader, RunningStatusSurvivesMetaAndSysex) {
  Track t;
  // {62, 100} and {64, 100} have no status and must still use the 0x90 from before the meta and
  // sysex events.
  t.ev(0, {0x90, 60, 100}).meta(10, 0x01, "x").ev(0, {62, 100});
  // The last lyric claims 127 bytes, more than the track has left; the notes before it must
  // survive.
  t.ev(10, {0xF0, 3, 0x7E, 0x7F, 0xF7}).ev(0, {64, 100}).ev(10, {0xFF, 0x05, 0x7F}).end();
  SmfSong s;
  ASSERT_TRUE(parse(smfFile(0, 96, {t}), s));
  EXPECT_EQ(noteOnKeys(s), (std::vector<int>{60, 62, 64}));
}

TEST(SmfReader, VariableLengthNumberWithoutEndStopsTheTrackOnly) {
  Track t;
  t.ev(0, {0x90, 60, 100}).ev(5, {0x80, 60, 0});
  // A variable-length number has at most four bytes, and here the fourth still says that more
  // follow. Key 61 behind it must not be read.
  t.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 61, 1});
  Track t2;
  t2.ev(0, {0x91, 70, 100}).end(50);
  SmfSong s;
  ASSERT_TRUE(parse(smfFile(1, 96, {t, t2}), s));
  EXPECT_EQ(noteOnKeys(s), (std::vector<int>{60, 70}));
  // The broken track stops at tick 5, so the length comes from the other one.
  EXPECT_EQ(s.lengthTicks, 50);
}

TEST(SmfReader, MarksOrderedByTickThenTrackThenFileOrder) {
  Track t0, t1;
  // The text has a zero byte inside, and the mark keeps only what stands before it.
  t0.meta(10, 0x05, "b").meta(0, 0x05, "d").meta(0, 0x01, std::string("ab\0cd", 5)).end();
  t1.meta(5, 0x05, "c").meta(5, 0x05, "a").end();
  SmfSong s;
  ASSERT_TRUE(parse(smfFile(1, 96, {t0, t1}), s));
  std::string order;
  for (const Mark& m : s.marks[2]) order += m.text + std::to_string(m.track);
  // c is alone at tick 5. The others share tick 10: b and d from track 0 in file order, then a
  // from track 1.
  EXPECT_EQ(order, "c1b0d0a1");
  ASSERT_EQ(s.marks[3].size(), 1u);
  EXPECT_EQ(s.marks[3][0].text, "ab");
  EXPECT_EQ(s.marks[2][1].frame, s.marks[2][3].frame);
}

TEST(SmfReader, TempoMapGivesFramesAndFormat2TracksFollowEachOther) {
  Track t0, t1;
  // 96 ticks at 120 BPM (0.5 s), then 96 ticks at 60 BPM (1 s).
  t0.ev(0, {0x90, 60, 100}).tempo(96, 1000000).ev(96, {0x80, 60, 0}).end();
  t1.ev(0, {0x90, 62, 100}).end(96);
  SmfSong f1, f2;
  ASSERT_TRUE(parse(smfFile(1, 96, {t0, t1}), f1));
  EXPECT_EQ(f1.lengthTicks, 192);
  EXPECT_EQ(f1.lengthFrames, 44100 + 22050);
  // 22050 frames for the first 96 ticks, then 48 ticks at half the speed, which take another
  // 22050.
  EXPECT_EQ(f1.frameOfTick(144), 22050 + 22050);
  EXPECT_DOUBLE_EQ(f1.tickAtFrame(22050 + 44100), 192.0);
  ASSERT_TRUE(parse(smfFile(2, 96, {t0, t1}), f2));
  // In format 2 the tracks play one after another, so the second starts at tick 192, where the
  // first ends.
  EXPECT_EQ(f2.lengthTicks, 192 + 96);
  auto second =
      std::find_if(f2.events.begin(), f2.events.end(), [](const Event& e) { return e.track == 1; });
  EXPECT_EQ(second->tick, 192);
}

TEST(SmfReader, SmpteDivisionCountsTicksPerSecond) {
  Track t;
  // The tempo event must have no effect: with an SMPTE division a tick has a fixed length, so tick
  // 2997 is at exactly 1 s.
  t.ev(0, {0x90, 60, 100}).tempo(0, 250000).ev(2997, {0x80, 60, 0}).end();
  SmfSong s;
  // 29.97 fps x 100 ticks per frame = 2997 ticks per second, whatever the tempo.
  ASSERT_TRUE(parse(smfFile(0, uint16_t(0xE300 | 100), {t}), s));
  EXPECT_EQ(s.lengthFrames, 44100);
}

TEST(SmfReader, RealFiles) {
  QUORVEL_REQUIRE_TESTDATA();
  const auto dir = quorvel::testing::testdataFile("midi");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SmfSong s;
    const std::string name = entry.path().filename().string();
    const bool ok = parse(readFile(entry.path()), s);
    // One file in the folder has a header that must be refused; the others must parse.
    EXPECT_EQ(ok, name != "midifilejs__MIDIBadHeaderSMTPE.mid") << name;
    if (ok) {
      EXPECT_FALSE(s.events.empty()) << name;
    }
  }
  auto open = [&](const char* name) {
    SmfSong s;
    EXPECT_TRUE(parse(readFile(dir / name), s)) << name;
    return s;
  };
  SmfSong small = open("midifilejs__MIDIOkFormat1-lyrics.mid");
  std::vector<std::string> texts;
  for (const Mark& m : small.marks[2]) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"He", "llo", "\\Ka", "ra", "o", "ke"}));
  // Frames divided by 44.1 are milliseconds.
  EXPECT_NEAR(small.marks[2][1].frame / 44.1, 666.0, 1.0);

  SmfSong stevens = open("dwm__STEVENS.Wild_word_k.mid");
  EXPECT_EQ(stevens.format, 0);
  EXPECT_EQ(stevens.marks[2].size(), 432u);
  // rfind with position 0 looks only at the start, so this is a prefix test.
  EXPECT_EQ(stevens.marks[2][0].text.rfind("All rights reserved", 0), 0u);

  SmfSong twinkle = open("dmidiplayer__twinkle.kar");
  // The check below would also pass on an empty list, so that is ruled out first.
  ASSERT_FALSE(twinkle.marks[3].empty());
  EXPECT_TRUE(std::all_of(twinkle.marks[3].begin(), twinkle.marks[3].end(),
                          [](const Mark& m) { return m.track == 0; }));

  EXPECT_NEAR(open("openjdk__MidiSMPTE-30fps.mid").lengthFrames / 44100.0, 12.01, 0.01);
  EXPECT_EQ(noteOnKeys(open("jazzsoft__test-running-status-metaevent.mid")),
            (std::vector<int>{60, 62, 64, 65, 67, 69, 71, 72}));
  EXPECT_FALSE(noteOnKeys(open("jazzsoft__test-non-midi-track.mid")).empty());
  SmfSong bolton = open("dwm__BOLTON.How_i_supposed_to_live_k.mid");
  EXPECT_EQ(std::count_if(bolton.events.begin(), bolton.events.end(),
                          [](const Event& e) { return e.status == kMetaTempo && e.tempo; }),
            40);

  SmfSong trackLength = open("jazzsoft__test-track-length.mid");
  int64_t lastSound = 0;
  for (const Event& e : trackLength.events)
    if (e.kind == EventKind::Channel) lastSound = e.tick;
  // The length must count the time after the last channel event too, not stop at it.
  EXPECT_GT(trackLength.lengthTicks, lastSound);

  // A wrong text length lands on data bytes with no status: the track stops there and
  // the song keeps the length of its other tracks (about 236 s).
  SmfSong jovi = open("dwm__BON_JOVI.Its_my_life_K.mid");
  EXPECT_NEAR(jovi.lengthFrames / 44100.0, 236, 3);

  SmfSong bow = open("dwm__TakeABow.mid");
  EXPECT_GE(bow.tracksRead, 17);
  EXPECT_FALSE(bow.marks[2].empty());
  EXPECT_FALSE(bow.marks[3].empty());
}
