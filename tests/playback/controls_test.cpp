// The key, tempo and volume sliders of an audio song against the attributes of the playing
// tempo stream, the reset labels, the tempo-corrected length and the position poll.
#include "playback_fixture.h"

namespace quorvel::testing {
namespace {

// These tests start from a four-second WAV that is already playing: SetUp loads it, presses play
// and stops the test if no stream came up. Each test then moves a slider, clicks a label or runs
// the position poll, and compares the widgets with what BASS reports for the stream in
// PlayChannel. Tests that need another state get there first, by loading a longer song, stopping,
// or changing SongPath.
class AudioSliders : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    const QString song = path("song.wav");
    writeWav(song, 4.0);
    load(song);
    controls().CmdPlw->click();
    ASSERT_NE(state().PlayChannel, 0u);
  }
  float attribute(DWORD which) {
    // No case expects -999, so a failed read also fails the comparison that follows.
    float v = -999;
    EXPECT_TRUE(BASS_ChannelGetAttribute(state().PlayChannel, which, &v));
    return v;
  }
};

TEST_F(AudioSliders, KeyTempoAndVolumeReachTheStream) {
  struct Case {
    const char* what;
    Slider* Controls::*single;
    int index;  // into SldMp3 when single is null
    int value;
    DWORD attribute;
    float expected;
    Label* Controls::*label;
    const char* text;
  };
  // The volume slider runs downwards: the stream gets 1 - value / 100, so 0 is full volume and 100
  // is silence.
  const std::vector<Case> cases = {
      {"key down", nullptr, 0, -8, BASS_ATTRIB_TEMPO_PITCH, -8.0f, &Controls::LblTone, "-8"},
      {"key up", nullptr, 0, 8, BASS_ATTRIB_TEMPO_PITCH, 8.0f, &Controls::LblTone, "8"},
      {"tempo up", nullptr, 1, 30, BASS_ATTRIB_TEMPO, 30.0f, &Controls::Lbltmp, "30%"},
      {"tempo down", nullptr, 1, -30, BASS_ATTRIB_TEMPO, -30.0f, &Controls::Lbltmp, "-30%"},
      {"volume 0", &Controls::SldVolume, 0, 0, BASS_ATTRIB_VOL, 1.0f, nullptr, nullptr},
      {"volume 50", &Controls::SldVolume, 0, 50, BASS_ATTRIB_VOL, 0.5f, nullptr, nullptr},
      {"volume 100", &Controls::SldVolume, 0, 100, BASS_ATTRIB_VOL, 0.0f, nullptr, nullptr},
  };
  Controls& c = controls();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Slider* s = k.single ? c.*k.single : c.SldMp3[size_t(k.index)];
    s->setValue(k.value);
    EXPECT_FLOAT_EQ(attribute(k.attribute), k.expected);
    if (k.label) {
      EXPECT_EQ((c.*k.label)->text(), k.text);
    }
  }
}

TEST_F(AudioSliders, LabelClicksResetAndTheLengthFollowsTheTempo) {
  Controls& c = controls();
  const QString song = path("long.wav");
  writeWav(song, 20.0);
  // load() calls the handler directly, so the song from SetUp can be replaced while it still
  // plays.
  load(song);
  c.CmdPlw->click();
  c.SldMp3[1]->setValue(30);
  // A tempo of +30% gives the ratio 1 + 30 / 100.
  EXPECT_NEAR(BASS_FX_TempoGetRateRatio(state().PlayChannel), 1.3, 1e-4);
  EXPECT_EQ(c.lblTime->text(), "00:15");  // 20 / 1.3 = 15.4
  c.SldMp3[0]->setValue(-3);

  emit c.Lbltmp->clicked();
  EXPECT_EQ(c.SldMp3[1]->value(), 0);
  EXPECT_EQ(c.Lbltmp->text(), "0%");
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_TEMPO), 0.0f);
  EXPECT_EQ(c.lblTime->text(), "00:20");

  emit c.LblTone->clicked();
  EXPECT_EQ(c.SldMp3[0]->value(), 0);
  EXPECT_EQ(c.LblTone->text(), "0");
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_TEMPO_PITCH), 0.0f);
}

TEST_F(AudioSliders, TheLengthLabelKeepsItsTextWithoutATempoStream) {
  Controls& c = controls();
  c.CmdStw->click();
  // This marker text would be overwritten if the length were worked out again with no stream.
  c.lblTime->setText("0:04");
  c.SldMp3[1]->setValue(20);
  EXPECT_EQ(c.Lbltmp->text(), "20%");
  EXPECT_EQ(c.lblTime->text(), "0:04");
}

TEST_F(AudioSliders, VolumeLeavesAMidiSongAlone) {
  Controls& c = controls();
  c.SldVolume->setValue(20);
  state().SongPath = path("tune.mid");
  c.SldVolume->setValue(90);
  // The first move gave 1 - 0.2 = 0.8; had the second reached the stream, this would read 0.1.
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_VOL), 0.8f);
}

TEST_F(AudioSliders, ThePositionPollEmptiesTheHiddenPositionOnlyWhenNothingPlays) {
  Controls& c = controls();
  c.SliderPosition->setValue(40);
  c.lblTrackPosition->setText("1:00");
  // The poll is called by hand, first with a stream and then without one.
  audio->controls.tmrPlaybackPosition_Timer();
  EXPECT_EQ(c.SliderPosition->value(), 40);
  c.CmdStw->click();
  audio->controls.tmrPlaybackPosition_Timer();
  EXPECT_EQ(c.SliderPosition->value(), 0);
  EXPECT_TRUE(c.lblTrackPosition->text().isEmpty());
}

}  // namespace
}  // namespace quorvel::testing
