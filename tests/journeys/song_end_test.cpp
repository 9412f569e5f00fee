// Real karaoke files end in the window: the transport comes back to Stopped by itself, on
// the null output and on the real device (a PulseAudio sink in CI), where the last audio
// the device holds used to be taken as never heard. The person drags the position slider
// to just before the end rather than sitting through the whole song.
#include "person_fixture.h"
#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "testdata.h"

namespace quorvel::testing {
namespace {

class SongEnd : public PersonFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(SongEnd, PlaysToTheEndAndTheTransportComesBack) {
  const bool device = qEnvironmentVariable("QUORVEL_AUDIO_OUTPUT") == QLatin1String("device");
  QString song = QString::fromLatin1(GetParam());
  if (song == QLatin1String("demo")) {
    song = demoSong();
  } else {
    const auto p = testdataFile(GetParam());
    if (!std::filesystem::exists(p)) GTEST_SKIP() << "testdata not present: " << GetParam();
    song = QString::fromStdString(p.string());
  }
  startPlayer(false, device ? 1 : 0);
  if (device && !quorvel::audio::testing::usingRealOutput())
    GTEST_SKIP() << "no real output device (run scripts/ci-audio.sh)";
  loadWithScriptedDialog(song);
  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode);
  Slider* pos = c().Sldposition;
  // Four seconds before the end, in the slider's units (120 ticks).
  const HSTREAM ch = state().PlayChannel;
  const double seconds = BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetLength(ch, BASS_POS_BYTE));
  const int near = pos->maximum() - int(pos->maximum() * 4.0 / seconds);
  person->dragSlider(pos, near);
  ASSERT_GE(BASS_ChannelGetPosition(ch, BASS_POS_BYTE),
            BASS_ChannelSeconds2Bytes(ch, seconds - 6.0))
      << "the drag did not move the song";
  EXPECT_TRUE(Person::waitFor([&] { return !state().MidiMode; }, 10000))
      << "still playing at " << pos->value() << " of " << pos->maximum();
  EXPECT_EQ(state().PlayChannel.load(), 0u);
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_FALSE(c().Cmd_Stop->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(RealFiles, SongEnd,
                         ::testing::Values("demo", "midi/dmidiplayer__twinkle.kar"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Demo" : "Twinkle");
                         });

}  // namespace
}  // namespace quorvel::testing
