// Our sequencer + FluidSynth against FluidSynth's own file player on the same song and
// SoundFont, and the tempo factor on a song with tempo changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "synth_test_util.h"
#include "testdata.h"
#include "wav_reader.h"

using namespace quorvel::testing;

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Writes interleaved stereo floats as 16-bit PCM behind the plain 44-byte WAV header. Numbers go
// out as they lie in memory, so the header is right only on a little-endian machine. Samples are
// clamped before scaling because a value above 1.0 would not fit in int16_t.
void writeWav16(const std::filesystem::path& p, const std::vector<float>& stereo) {
  std::ofstream f(p, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(stereo.size() * 2);
  f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(2);
  u32(44100), u32(44100 * 4), u16(4), u16(16), f.write("data", 4), u32(bytes);
  for (float s : stereo) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
}

}  // namespace

TEST(MidiFidelity, EnvelopeMatchesFluidSynthsOwnPlayer) {
  QUORVEL_REQUIRE_TESTDATA();
  REQUIRE_SOUNDFONT();
  if (std::system("command -v fluidsynth > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "fluidsynth command not installed";
  const auto song_path = testdataFile("midi/dmidiplayer__twinkle.kar");
  const auto theirs = artifactsDir() / "midi_twinkle_fluidsynth.wav";
  std::filesystem::remove(theirs);
  // Both sides run FluidSynth's defaults (gain 0.2, reverb and chorus on): ours with the
  // font volume taking back its calibration gain, which keeps it below the limiter too.
  const std::string cmd = "fluidsynth -ni -q -F '" + theirs.string() + "' -r 44100 '" + kSoundFont +
                          "' '" + song_path.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<float> ref = readWav(theirs.string()).mono();
  ASSERT_GT(ref.size(), 40u * 44100);

  MidiSource src(song(readFile(song_path)), 0, timFont(float(0.2 / MidiSource::kSynthGain)));
  RecordingSink sink;
  std::vector<float> ours = renderAll(src, sink);
  writeWav16(artifactsDir() / "midi_twinkle_quorvel.wav", ours);
  const std::vector<float> m = mono(ours);
  const size_t n = std::min(m.size(), ref.size());
  auto a = envelope(std::vector<float>(m.begin(), m.begin() + long(n)), 2205);
  auto b = envelope(std::vector<float>(ref.begin(), ref.begin() + long(n)), 2205);
  const double c = correlation(a, b);
  std::printf("50 ms RMS envelope correlation with fluidsynth -F: %.4f over %.1f s\n", c,
              n / 44100.0);
  EXPECT_GE(c, 0.98);
  // Same loudness as FluidSynth's own rendering, within 1 dB.
  EXPECT_NEAR(20 * std::log10(rms(m, 0, n) / rms(ref, 0, n)), 0.0, 1.0);
}

TEST(MidiFidelity, TempoFactorScalesTheSongThroughItsTempoChanges) {
  QUORVEL_REQUIRE_TESTDATA();
  auto s = song(readFile(testdataFile("midi/dmidiplayer__Negra_Sombra.kar")));
  ASSERT_TRUE(s);
  // Gives the frame of the last note event when the file's tempo events are scaled by factor, or 0
  // if no note was reported.
  auto lastNote = [&](double factor) {
    MidiSource src(s, 0, {});  // the clock is the same with or without a SoundFont
    RecordingSink sink;
    // The player's tempo sync: at each tempo event, scale the tempo now in force.
    sink.onEvent = [&](const Hit& h) {
      if (h.type != BASS_SYNC_MIDI_EVENT || h.param != MIDI_EVENT_TEMPO) return;
      DWORD t = 0;
      src.getEvent(0, MIDI_EVENT_TEMPO, &t);
      // Tempo is in microseconds per quarter, so a factor below 1 speeds the song up: 600000 times
      // 2/3 becomes 400000, and the last note comes at two thirds of its usual frame.
      src.sendEvent(0, MIDI_EVENT_TEMPO, DWORD(std::nearbyint(factor * t)));
    };
    renderAll(src, sink, 4096);
    auto notes = sink.of(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_NOTE);
    return notes.empty() ? 0.0 : double(notes.back().frame);
  };
  const double normal = lastNote(1.0), fast = lastNote(2.0 / 3.0), slow = lastNote(2.0);
  // A long song keeps rounding small against the tolerance below, and this also rules out a
  // division by zero.
  ASSERT_GT(normal, 100 * 44100.0);
  // The tolerance is 0.5 % of the expected ratio, here about 0.6633 to 0.6700.
  EXPECT_NEAR(fast / normal, 2.0 / 3.0, 0.005 * 2.0 / 3.0);
  EXPECT_NEAR(slow / normal, 2.0, 0.005 * 2.0);
}
