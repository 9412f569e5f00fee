#include "song/tempo_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::song {
namespace {

// A one-track song: tempo 500000, a second tempo 400000 at tick 960, notes to the end.
std::vector<uint8_t> twoTempoSong() {
  std::vector<uint8_t> t = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100};
  t.insert(t.end(), {0x87, 0x40, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80});  // delta 960
  t.insert(t.end(), {0x87, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> f = {
      'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
      1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(t.size())};
  f.insert(f.end(), t.begin(), t.end());
  return f;
}

TEST(TempoKeeper, FactorHoldsThroughTheFilesTempoChangesAndSeeks) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr) ||
              BASS_ErrorGetCode() == BASS_ERROR_ALREADY);
  const auto song = twoTempoSong();
  const HSTREAM s =
      BASS_MIDI_StreamCreateFile(TRUE, song.data(), 0, song.size(), BASS_STREAM_DECODE, 44100);
  ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
  std::atomic<float> factor{2.0f};
  std::atomic<uint32_t> fileTempo{0};
  TempoKeeper keeper(factor, fileTempo);
  keeper.keepExact(s);
  keeper.scale(s, true);
  EXPECT_EQ(fileTempo.load(), 500000u);
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(s, 0, MIDI_EVENT_TEMPO), 1000000u);

  // Render past the file's second tempo event: the factor applies to it as well.
  std::vector<float> buf(2 * 44100);
  const double secondsToChange = 960.0 / 480 * 0.5 * 2.0;  // two quarters at doubled tempo
  const auto frames = static_cast<size_t>((secondsToChange + 0.2) * 44100);
  for (size_t done = 0; done < frames;) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(4096, frames - done));
    const DWORD got = BASS_ChannelGetData(s, buf.data(), want * 8 | BASS_DATA_FLOAT);
    ASSERT_NE(got, DWORD(-1));
    done += got / 8;
  }
  EXPECT_EQ(fileTempo.load(), 400000u);
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(s, 0, MIDI_EVENT_TEMPO), 800000u);

  // A seek back before the change re-applies the factor to the tempo in force there.
  ASSERT_TRUE(BASS_ChannelSetPosition(s, 10, BASS_POS_MIDI_TICK));
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(s, 0, MIDI_EVENT_TEMPO), 1000000u);
  BASS_StreamFree(s);
  BASS_Free();
}

}  // namespace
}  // namespace quorvel::song
