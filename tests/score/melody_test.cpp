/*
 * Checks how a sung tune is found and turned into notes, using hand-made notes, a small MIDI file
 * built in memory and a synthetic pitch track. The channel choice and the singable test run on
 * bare note lists. The MIDI test goes the whole way from file bytes through the parsed song to
 * transposed, rescaled notes, and the last test makes notes from pitch estimates instead.
 */
#include "score/melody.h"

#include <gtest/gtest.h>

#include "score/midi_melody.h"
#include "smf_writer.h"

namespace quorvel::score {
namespace {

std::vector<MelodyNote> onsets(int channel, std::initializer_list<double> starts) {
  std::vector<MelodyNote> out;
  for (const double s : starts) out.push_back({s, s + 0.2, 60, channel});
  return out;
}

// The parts are appended as given, not merged by time, so starts can jump back where one channel's
// notes follow another's.
std::vector<MelodyNote> joined(std::initializer_list<std::vector<MelodyNote>> parts) {
  std::vector<MelodyNote> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MelodyChannel, TheChannelTheSyllablesFallOn) {
  const std::vector<double> syl{1.0, 1.5, 2.0, 2.5};
  struct Case {
    const char* what;
    std::vector<MelodyNote> notes;
    int channel;
  };
  // Channel 3 is the expected answer whenever no channel wins: on a tie, with no match, or with no
  // syllables. It owns no note in these cases, so it can only come from the fallback.
  const Case cases[] = {
      {"most syllables, 29 ms off counts",
       joined({onsets(5, {1.029, 1.5, 2.0}), onsets(1, {1.0, 3.0})}), 5},
      {"31 ms off does not", joined({onsets(5, {1.031, 1.469, 2.031}), onsets(1, {1.0})}), 1},
      {"a channel with many notes near one syllable counts it once",
       joined({onsets(2, {1.0, 1.01, 1.02, 0.99}), onsets(4, {1.5, 2.0})}), 4},
      {"the drums keep the beat, never the tune",
       joined({onsets(9, {1.0, 1.5, 2.0, 2.5}), onsets(6, {1.0})}), 6},
      {"a tie", joined({onsets(0, {1.0, 1.5}), onsets(7, {2.0, 2.5})}), 3},
      {"no syllable on any note", onsets(2, {0.3, 0.7}), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(melodyChannel(c.notes, syl), c.channel) << c.what;
  EXPECT_EQ(melodyChannel(onsets(2, {1.0}), {}), 3) << "no syllables";
}

TEST(MelodyChannel, SingableUnlessEmptyOrChordsOnly) {
  // The three starts spread over 20 ms and still count as one chord.
  const MelodyNote c{0, 1, 60, 0}, e{0.01, 1, 64, 0}, g{0.02, 1, 67, 0};
  const MelodyNote alone{1, 2, 62, 0};
  EXPECT_FALSE(singable({}));
  EXPECT_FALSE(singable({c, e, g}));
  EXPECT_TRUE(singable({c, e, g, alone})) << "one note of a tune among chords";
  EXPECT_TRUE(singable({{0, 1, 60, 0}, {1, 2, 60, 0}})) << "repeated notes";
}

// A two-tempo file with the tune on channel 1 and the drums on 9: the notes land where
// the tempo map puts them, then key and tempo act as the synthesizer's do.
TEST(MidiMelody, NotesOnTheHeardTimeline) {
  using quorvel::testing::Track;
  Track t;
  t.tempoAt(0, 500000).tempoAt(960, 250000);  // 0.5 s a quarter, from 1 s on 0.25 s
  t.noteAt(480, 960, 60, 1).noteAt(960, 1440, 62, 1).noteAt(1440, 1920, 64, 1);
  t.noteAt(480, 500, 36, 9).noteAt(960, 980, 36, 9);
  // The second strike at tick 1950 falls inside the note held from 1920 to 2000.
  t.noteAt(1920, 2000, 65, 1).at(1950, {0x91, 65, 90});  // struck again before its note-off
  t.metaAt(480, 0x05, "la").metaAt(960, 0x05, "la").metaAt(1440, 0x05, "la");
  const std::vector<uint8_t> bytes = quorvel::testing::smfFile(0, 480, {t.endAt(3000)});
  audio::midi::SmfSong song;
  ASSERT_TRUE(audio::midi::parseSmf(bytes.data(), bytes.size(), song));
  // 960 ticks are two quarters at 0.5 s, then 480 ticks add one at 0.25 s: 1.25 s.
  EXPECT_DOUBLE_EQ(secondsOfTick(song, 1440), 1.25);

  const MidiMelody m = midiMelody(song, {480, 960, 1440}, 2, 0.5);
  EXPECT_EQ(m.channel, 1);
  ASSERT_EQ(m.notes.size(), 5u);
  // File times halved: tick 1950 is 1.5 + 30/480 * 0.25 = 1.515625 s, heard at 0.7578125. Keys are
  // raised by 2.
  const double starts[] = {0.25, 0.5, 0.625, 0.75, 0.7578125};
  const int keys[] = {62, 64, 66, 67, 67};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(m.notes[i].start, starts[i], 1e-4) << i;
    EXPECT_EQ(m.notes[i].key, keys[i]) << i;
  }
  EXPECT_NEAR(m.notes[3].end, m.notes[4].start, 1e-4) << "the strike ends the sounding note";
  EXPECT_GT(m.notes[4].end, m.notes[4].start);

  const std::vector<MelodyNote> drums = heardMelody(notesOfChannel(midiNotes(song), 9), 2, 1);
  ASSERT_EQ(drums.size(), 2u);
  EXPECT_EQ(drums[0].key, 36) << "the drum channel is not transposed";
}

TEST(MelodyChannel, AVoiceTrackPitchBecomesNotes) {
  std::vector<PitchEstimate> p;
  for (int i = 0; i < 30; ++i) {
    PitchEstimate e;
    e.time = 0.01 * i;
    if (i < 10)
      e.hz = 440;
    else if (i >= 12 && i < 20)
      e.hz = 494;  // B, after two unvoiced
    else if (i >= 20)
      e.hz = 440 * 1.02f;  // +34 cents: still A
    p.push_back(e);
  }
  const std::vector<MelodyNote> n = notesOfPitch(p, 0.01);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].key, 69);
  // A note ends half a step after its last estimate: 0.09 + 0.005. The change from B to A at 0.20
  // splits notes without an unvoiced gap.
  EXPECT_NEAR(n[0].end, 0.095, 1e-9);
  EXPECT_EQ(n[1].key, 71);
  EXPECT_EQ(n[2].key, 69);
  EXPECT_NEAR(n[2].end, 0.295, 1e-9);
}

}  // namespace
}  // namespace quorvel::score
