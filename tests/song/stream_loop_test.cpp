// Each song kind's stream played, moved, changed and stopped over and over with the song's
// notifications and tempo keeper in place: the loop the thread sanitizer watches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "song/stream_notifications.h"
#include "song/tempo_keeper.h"
#include "testdata.h"
#include "window/context/player_state.h"

namespace quorvel::song {
namespace {

const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Holds BASS open for one test. Declare it before the objects that use a stream, so that it is
// destroyed after them. The check is an EXPECT because a constructor cannot hold a fatal ASSERT.
struct Device {
  Device() { EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode(); }
  ~Device() { BASS_Free(); }
};

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Plays, seeks, changes and stops `stream` a few times; the window's thread does this.
void playSeekStop(HSTREAM stream, const std::function<void(int)>& change) {
  const QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
  ASSERT_NE(length, ~QWORD{0});
  // Rounds 0 and 2 end in a stop, 1 and 3 in a pause, so play is called after both; only the first
  // round asks for a restart. `change` receives 0 to 19 across the rounds.
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(BASS_ChannelPlay(stream, round == 0)) << BASS_ErrorGetCode();
    for (int step = 0; step < 5; ++step) {
      sleepMs(30);
      change(round * 5 + step);
      // The result is dropped on purpose: the call is there to read the position while the stream
      // is playing.
      BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
      // The targets are the start, a quarter and half of the song in turn, which keeps the loop
      // well clear of the end.
      BASS_ChannelSetPosition(stream, length / 4 * QWORD(step % 3), BASS_POS_BYTE);
    }
    if (round % 2) {
      ASSERT_TRUE(BASS_ChannelPause(stream));
    } else {
      ASSERT_TRUE(BASS_ChannelStop(stream));
    }
    sleepMs(20);
  }
}

TEST(StreamLoop, MidiSongWithItsNotificationsAndTempoKeeper) {
  if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "no SoundFont";
  Device dev;
  const HSOUNDFONT font = BASS_MIDI_FontInit(kSoundFont, 0);
  ASSERT_NE(font, 0u);
  // Preset -1 makes the entry cover all presets of the font.
  const BASS_MIDI_FONT entry{font, -1, 0};
  const std::string song = std::string(QUORVEL_SOURCE_DIR) + "/data/demo/Fra_Martino.kar";
  PlayerState state;
  std::atomic<float> factor{1.0f};
  {
    StreamNotifications notes(state);
    TempoKeeper keeper(factor, state.FileTempo);
    const HSTREAM s = BASS_MIDI_StreamCreateFile(0, song.c_str(), 0, 0, 0, 44100);
    ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
    BASS_MIDI_StreamSetFonts(s, &entry, 1);
    state.PlayChannel = s;
    notes.installMidi(s);
    keeper.followHeardTempo(s);
    keeper.keepExact(s);
    playSeekStop(s, [&](int i) {
      // Runs through 0.8, 0.9, 1.0, 1.1 and 1.2; scale() follows each change to bring the playing
      // stream to the new factor.
      factor = 0.8f + 0.1f * float(i % 5);
      keeper.scale(s, false);
      // BASSMIDI counts 100 as no transposition, so these events shift each channel by 0 to 4
      // semitones up.
      for (DWORD ch = 0; ch < 16; ++ch)
        BASS_MIDI_StreamEvent(s, ch, MIDI_EVENT_TRANSPOSE, 100 + DWORD(i % 5));
      BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.5f + 0.1f * float(i % 5));
    });
    // Freed inside the block, while the notifications and the keeper attached to it still exist;
    // the font goes last, after the stream that plays from it.
    BASS_StreamFree(s);
  }
  BASS_MIDI_FontFree(font);
}

// MP3 files of the shared test data: the audio song is a tempo stream over one, a package a
// mixer over several.
std::vector<std::string> mp3s() {
  // Stays empty when the folder is missing, and the tests then skip. A directory iterator promises
  // no order, so files[0] may be any of the matches.
  std::vector<std::string> out;
  const auto dir = quorvel::testing::testdataFile("mp3");
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find("Sinners_Prayer") != std::string::npos)
      out.push_back(e.path().string());
  return out;
}

TEST(StreamLoop, AudioSongWithKeyAndTempoAndItsEnd) {
  QUORVEL_REQUIRE_TESTDATA();
  const auto files = mp3s();
  if (files.empty()) GTEST_SKIP() << "no MP3 in the test data";
  Device dev;
  PlayerState state;
  StreamNotifications notes(state);
  // Made for decoding only, because the tempo stream pulls its data from it.
  const HSTREAM dec = BASS_StreamCreateFile(0, files[0].c_str(), 0, 0, BASS_STREAM_DECODE);
  ASSERT_NE(dec, 0u) << BASS_ErrorGetCode();
  // BASS_FX_FREESOURCE ties the decoder to the tempo stream, so freeing `s` at the end frees both.
  const HSTREAM s = BASS_FX_TempoCreate(dec, BASS_FX_FREESOURCE);
  ASSERT_NE(s, 0u) << BASS_ErrorGetCode();
  state.PlayChannel = s;
  notes.installEnd(s);
  playSeekStop(s, [&](int i) {
    // Tempo steps from -10 to 10 percent and pitch from -1 to 1 semitone, each with its own cycle,
    // so the pairings vary.
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_TEMPO, float(i % 5) * 5.0f - 10.0f);
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_TEMPO_PITCH, float(i % 3) - 1.0f);
    BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.5f + 0.1f * float(i % 5));
  });
  BASS_StreamFree(s);
}

TEST(StreamLoop, PackageMixerOfTracks) {
  QUORVEL_REQUIRE_TESTDATA();
  const auto files = mp3s();
  if (files.size() < 2) GTEST_SKIP() << "fewer than two MP3s in the test data";
  Device dev;
  PlayerState state;
  StreamNotifications notes(state);
  const HSTREAM mix = BASS_Mixer_StreamCreate(44100, 2, 0);
  ASSERT_NE(mix, 0u) << BASS_ErrorGetCode();
  std::vector<HSTREAM> tracks;
  for (const auto& f : files) {
    const HSTREAM t = BASS_StreamCreateFile(0, f.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(t, 0u);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mix, t, 0));
    tracks.push_back(t);
  }
  state.PlayChannel = mix;
  notes.installEnd(mix);
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(BASS_ChannelPlay(mix, 0)) << BASS_ErrorGetCode();
    for (int i = 0; i < 5; ++i) {
      sleepMs(30);
      BASS_ChannelSetAttribute(tracks[size_t(i) % tracks.size()], BASS_ATTRIB_VOL,
                               float(i % 4) / 4.0f);
      // Moves all tracks to the same place, `i` seconds in for 16-bit stereo at 44100 Hz, where a
      // frame takes 4 bytes: for i = 2 that is byte 352800.
      for (HSTREAM t : tracks) BASS_ChannelSetPosition(t, QWORD(i) * 44100 * 4, BASS_POS_BYTE);
      BASS_ChannelGetPosition(tracks[0], BASS_POS_BYTE);
    }
    ASSERT_TRUE(round % 2 ? BASS_ChannelPause(mix) : BASS_ChannelStop(mix));
    sleepMs(20);
  }
  // The tracks were added with no flags, so the mixer does not free them: it goes first, then each
  // track by hand.
  BASS_StreamFree(mix);
  for (HSTREAM t : tracks) BASS_StreamFree(t);
}

}  // namespace
}  // namespace quorvel::song
