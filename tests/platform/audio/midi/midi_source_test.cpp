#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "smf_writer.h"
#include "synth_test_util.h"
#include "testdata.h"

using namespace quorvel::testing;

namespace {

// 96 ticks per quarter: 22050 frames per quarter at 120 BPM, 11025 after the change.
std::vector<uint8_t> lyricSong() {
  Track t0, t1;
  t0.tempo(0, 500000).meta(96, 0x05, "a").tempo(96, 250000).meta(0, 0x05, "b");
  t0.meta(96, 0x05, "c").meta(7, 0x01, "t").end(89);
  t1.ev(0, {0xC0, 16}).ev(0, {0x90, 60, 100}).ev(384, {0x80, 60, 0}).end();
  return smfFile(1, 96, {t0, t1});
}

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

TEST(MidiSource, SyncsLandOnTheirFramesWhateverTheBlockSize) {
  auto s = song(lyricSong());
  ASSERT_TRUE(s);
  // a at 1 quarter (22050), b at 2 quarters (44100), then 11025 per quarter.
  const std::vector<int64_t> lyricFrames{22050, 44100, 55125};
  for (size_t block : {1, 7, 64, 1000, 44100}) {
    MidiSource src(s, 0, {});  // no font: silent, but the clock and syncs run
    RecordingSink sink;
    std::vector<float> out = renderAll(src, sink, block);
    std::vector<int64_t> got;
    for (const Hit& h : sink.of(BASS_SYNC_MIDI_LYRIC)) {
      got.push_back(h.frame);
      // Looked up afterwards, as the heard position of a playing stream is.
      EXPECT_EQ(src.ticksAtFrame(h.frame), s->marks[2][h.data].tick);
    }
    EXPECT_EQ(got, lyricFrames) << "block " << block;
    auto text = sink.of(BASS_SYNC_MIDI_TEXT);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].frame, 55125 + eventFrame(7 * 11025 / 96.0));
    auto tempo = sink.of(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO);
    ASSERT_EQ(tempo.size(), 2u);
    EXPECT_EQ(tempo[1].data, 250000u);
    EXPECT_EQ(tempo[1].frame, 44100);
    EXPECT_EQ(int64_t(out.size() / 2), s->lengthFrames) << "block " << block;
    EXPECT_EQ(rms(mono(out), 0, out.size() / 2), 0.0);
  }
}

TEST(MidiSource, TempoSetFromOutsideHoldsUntilTheFilesNextTempoEvent) {
  auto s = song(lyricSong());
  MidiSource src(s, 0, {});
  RecordingSink sink;
  std::vector<float> one(2);
  ASSERT_EQ(src.read(one.data(), 1, sink), 1u);  // past the file's opening tempo event
  ASSERT_TRUE(src.sendEvent(0, MIDI_EVENT_TEMPO, 750000));
  DWORD v = 0;
  ASSERT_TRUE(src.getEvent(0, MIDI_EVENT_TEMPO, &v));
  EXPECT_EQ(v, 750000u);
  renderAll(src, sink, 333);
  auto lyrics = sink.of(BASS_SYNC_MIDI_LYRIC);
  ASSERT_EQ(lyrics.size(), 3u);
  EXPECT_EQ(lyrics[0].frame, 33075);          // 1.5 x slower
  EXPECT_EQ(lyrics[1].frame, 66150);          // the file's tempo event takes over here
  EXPECT_EQ(lyrics[2].frame, 66150 + 11025);  // at the file's new tempo
  for (const Hit& h : lyrics) EXPECT_EQ(src.ticksAtFrame(h.frame), s->marks[2][h.data].tick);
  EXPECT_EQ(src.ticksAtFrame(1 + 3 * 33075 / 2), 48 + 96);
  ASSERT_TRUE(src.getEvent(0, MIDI_EVENT_TEMPO, &v));
  EXPECT_EQ(v, 250000u);
}

TEST(MidiSource, TempoRescaledInsideTheTempoSyncKeepsItsFactor) {
  // What the player does: on every tempo event of the file (at mix time) it reads the
  // tempo in force and sends it scaled; the factor then holds through tempo changes.
  auto s = song(lyricSong());
  MidiSource src(s, 0, {});
  RecordingSink sink;
  sink.onEvent = [&](const Hit& h) {
    if (h.type != BASS_SYNC_MIDI_EVENT || h.param != MIDI_EVENT_TEMPO) return;
    DWORD t = 0;
    src.getEvent(0, MIDI_EVENT_TEMPO, &t);
    src.sendEvent(0, MIDI_EVENT_TEMPO, DWORD(std::lround(t * 2.0 / 3.0)));
  };
  renderAll(src, sink, 500);
  std::vector<int64_t> got;
  for (const Hit& h : sink.of(BASS_SYNC_MIDI_LYRIC)) got.push_back(h.frame);
  EXPECT_EQ(got, (std::vector<int64_t>{14700, 29400, 29400 + 7350}));
}

TEST(MidiSource, SeeksByTicksAndFramesAgree) {
  auto s = song(lyricSong());
  MidiSource src(s, 4, {});
  EXPECT_FALSE(src.seekTicks(s->lengthTicks + 1));
  EXPECT_FALSE(src.seekFrames(s->lengthFrames + 1));
  ASSERT_TRUE(src.seekTicks(240));
  EXPECT_EQ(src.positionFrames(), eventFrame(44100 + 48 * 11025 / 96.0));
  EXPECT_EQ(src.positionTicks(), 240);
  DWORD t = 0;
  src.getEvent(0, MIDI_EVENT_TEMPO, &t);
  EXPECT_EQ(t, 250000u);
  DWORD program = 0;
  ASSERT_TRUE(src.getEvent(0, MIDI_EVENT_PROGRAM, &program));
  EXPECT_EQ(program, 16u);
  RecordingSink sink;
  renderAll(src, sink, 256);
  auto lyrics = sink.of(BASS_SYNC_MIDI_LYRIC);
  ASSERT_EQ(lyrics.size(), 1u);  // only "c" lies ahead
  EXPECT_EQ(lyrics[0].data, 2u);
  EXPECT_EQ(lyrics[0].frame, 55125);
}

TEST(MidiSource, MarkFramesSeekBackToTheirTicksInARealSong) {
  // The lyric scan seeks to each mark's byte position and reads the tick back.
  QUORVEL_REQUIRE_TESTDATA();
  for (const char* name : {"dwm__BOLTON.How_i_supposed_to_live_k.mid", "dwm__TakeABow.mid",
                           "openjdk__MidiSMPTE-30fps.mid", "dmidiplayer__Negra_Sombra.kar"}) {
    auto s = song(readFile(testdataFile(std::string("midi/") + name)));
    ASSERT_TRUE(s) << name;
    MidiSource src(s, 0, {});
    for (const auto& list : s->marks)
      for (const Mark& m : list) {
        ASSERT_TRUE(src.seekFrames(m.frame)) << name;
        ASSERT_EQ(src.positionTicks(), m.tick) << name << " " << m.text;
      }
  }
}

TEST(MidiSource, SeekChasesProgramAndPitchBend) {
  REQUIRE_SOUNDFONT();
  // Flute, bent up a whole tone before the seek point; the note starts after it.
  Track t;
  t.ev(0, {0xC0, 73}).ev(0, {0xB0, 101, 0}).ev(0, {0xB0, 100, 0}).ev(0, {0xB0, 6, 2});
  t.ev(0, {0xE0, 0x7F, 0x7F}).ev(960, {0x90, 57, 110}).ev(480, {0x80, 57, 0}).end(96);
  auto s = song(smfFile(0, 480, {t}));
  const size_t noteAt = size_t(s->frameOfTick(960));
  RecordingSink sink;
  MidiSource whole(s, 0, timFont());
  auto ref = mono(renderAll(whole, sink));
  MidiSource seeked(s, 0, timFont());
  ASSERT_TRUE(seeked.seekTicks(480));
  auto part = mono(renderAll(seeked, sink));
  const size_t skip = size_t(s->frameOfTick(480));
  ASSERT_GT(part.size(), noteAt - skip + 8192);
  auto a = keyEnergies(ref, noteAt + 2048, 8192);
  auto b = keyEnergies(part, noteAt - skip + 2048, 8192);
  EXPECT_GT(correlation(a, b), 0.95);
  // The bend is heard: the strongest pitch is B3 (key 59), not A3.
  auto peak = std::max_element(b.begin(), b.end()) - b.begin() + 24;
  EXPECT_EQ(peak, 59);
}

TEST(MidiSource, TransposeMovesPitchedChannelsAndNeverDrums) {
  REQUIRE_SOUNDFONT();
  auto render = [](const std::vector<uint8_t>& file, DWORD transpose) {
    MidiSource src(song(file), 0, timFont());
    for (int ch = 0; ch < 16; ++ch) EXPECT_TRUE(src.sendEvent(ch, MIDI_EVENT_TRANSPOSE, transpose));
    RecordingSink sink;
    return mono(renderAll(src, sink));
  };
  Track pitched;
  pitched.ev(0, {0xC0, 19}).ev(0, {0x90, 52, 100}).ev(0, {0x90, 59, 90}).ev(960, {0x80, 52, 0});
  pitched.ev(0, {0x80, 59, 0}).end(10);
  auto file = smfFile(0, 480, {pitched});
  auto plain = render(file, 100), up = render(file, 110);
  EXPECT_EQ(bestShift(keyEnergies(plain, 4096, 16384), keyEnergies(up, 4096, 16384)), 10);

  Track drums;
  drums.ev(0, {0x99, 38, 100}).ev(240, {0x89, 38, 0}).ev(0, {0x99, 42, 100}).ev(240, {0x89, 42, 0});
  drums.end(10);
  auto dfile = smfFile(0, 480, {drums});
  EXPECT_EQ(render(dfile, 100), render(dfile, 110));
}

TEST(MidiSource, HeldNoteIsReleasedAtTheKeyItStartedOn) {
  REQUIRE_SOUNDFONT();
  // An organ holds until its note-off; transposing while it sounds must not strand it.
  Track t;
  t.ev(0, {0xC0, 16}).ev(0, {0x90, 60, 100}).meta(240, 0x01, "x").ev(240, {0x80, 60, 0});
  t.end(10);
  auto s = song(smfFile(0, 480, {t}));
  MidiSource src(s, 0, timFont());
  RecordingSink sink;
  sink.onEvent = [&](const Hit& h) {
    if (h.type == BASS_SYNC_MIDI_TEXT) src.sendEvent(0, MIDI_EVENT_TRANSPOSE, 105);
  };
  auto out = mono(renderAll(src, sink, 512));
  EXPECT_GT(rms(out, 0, 22050), 1e-3);
  // A stranded note would keep the stream going to the two-second cap.
  EXPECT_LT(out.size(), size_t(s->lengthFrames + MidiSource::kMaxTailFrames / 2));
}

TEST(MidiSource, EndWaitsForReleasesAtMostTwoSeconds) {
  REQUIRE_SOUNDFONT();
  Track t;  // sustain pedal down and never lifted: the organ would ring for ever
  t.ev(0, {0xC0, 16}).ev(0, {0xB0, 64, 127}).ev(0, {0x90, 60, 100}).ev(480, {0x80, 60, 0}).end();
  auto s = song(smfFile(0, 480, {t}));
  MidiSource src(s, 0, timFont());
  RecordingSink sink;
  auto out = renderAll(src, sink, 1000);
  EXPECT_EQ(int64_t(out.size() / 2), s->lengthFrames + MidiSource::kMaxTailFrames);
  EXPECT_EQ(src.read(out.data(), 10, sink), 0u);
}

TEST(MidiSource, FontVolumeScalesTheOutput) {
  REQUIRE_SOUNDFONT();
  auto file = lyricSong();
  RecordingSink sink;
  MidiSource full(song(file), 0, timFont(1.0f));
  auto fonts = timFont(0.5f);
  MidiSource half(song(file), 0, fonts);
  auto a = renderAll(full, sink), b = renderAll(half, sink);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(rms(mono(a), 0, a.size() / 2), 1e-3);
  for (size_t i = 0; i < a.size(); i += 97) ASSERT_FLOAT_EQ(b[i], 0.5f * a[i]) << i;
  // Changing the volume acts on a stream already playing.
  fonts[0].ref->volume = 0.0f;
  MidiSource quiet(song(file), 0, fonts);
  EXPECT_EQ(rms(mono(renderAll(quiet, sink)), 0, 44100), 0.0);
}
