// The effects panel on a real window: the records the reverb, compressor and equaliser
// hand to the audio layer, the vocal remover's switching, and effects whose stream is gone.
#include "window/effects/voice_effects.h"

#include <QCheckBox>
#include <QFile>

#include "alloc_counter.h"
#include "effects_streams.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song_files.h"
#include "window/context/controls.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// Indexed by band number, which is also the index of the band's slider in SldEq.
constexpr float kCentres[7] = {80, 200, 1500, 4000, 7500, 10000, 12000};

class VoiceEffectsPanelTest : public WindowFixture {
 protected:
  void SetUp() override { start(); }

  Controls& c() { return controls(); }
  // The reverb and the equaliser work on this track's stream, while the compressor and the vocal
  // remover work on PlayChannel. A test has to set the one its effect uses.
  void setVoiceTrack(HSTREAM h) { state().Tracks.TrackStreams[1] = h; }
  BASS_BFX_PEAKEQ band(int b) {
    BASS_BFX_PEAKEQ p{};
    // lBand is an input: BASS_FXGetParameters reads it to know which band to return, so it must be
    // set before the call.
    p.lBand = b;
    EXPECT_TRUE(BASS_FXGetParameters(state().EqFx, &p)) << "band " << b;
    return p;
  }
  void equaliser(bool on) {
    // A click toggles, so it is sent only when the state differs; calling this twice with the same
    // value changes nothing.
    if (state().EqOn != on) c().Chkequalizer->click();
    ASSERT_EQ(state().EqOn, on);
  }
};

TEST_F(VoiceEffectsPanelTest, CompressorWritesItsSixFieldsOnceThenTheSliderMovesOnlyTheGain) {
  ToneStream song(Tone{});
  state().PlayChannel = song.handle();
  // Set before the switch, so that the gain of 4 read back below shows that switching on takes the
  // slider's value.
  c().Sldphaser[1]->setValue(4);
  c().Chkphaser->setChecked(true);
  EXPECT_EQ(c().LblCompr->text(), "On");
  EXPECT_TRUE(c().Sldphaser[1]->isEnabled());

  BASS_BFX_COMPRESSOR2 p{};
  ASSERT_TRUE(BASS_FXGetParameters(state().CompressorFx, &p));
  EXPECT_FLOAT_EQ(p.fGain, 4);
  EXPECT_FLOAT_EQ(p.fThreshold, -15);
  EXPECT_FLOAT_EQ(p.fRatio, 3);
  EXPECT_FLOAT_EQ(p.fAttack, 10);
  EXPECT_FLOAT_EQ(p.fRelease, 200);
  EXPECT_EQ(p.lChannel, BASS_BFX_CHANALL);

  // Other values in the five other fields: moving the slider must leave them as they are.
  const BASS_BFX_COMPRESSOR2 other{4, -30, 5, 50, 400, 1};
  // In field order: gain, threshold, ratio, attack, release, channel. The last five differ from
  // what switching on wrote, so a slider handler that rebuilt the whole record would be caught.
  ASSERT_TRUE(BASS_FXSetParameters(state().CompressorFx, &other));
  c().Sldphaser[1]->setValue(7);
  ASSERT_TRUE(BASS_FXGetParameters(state().CompressorFx, &p));
  EXPECT_FLOAT_EQ(p.fGain, 7);
  EXPECT_FLOAT_EQ(p.fThreshold, -30);
  EXPECT_FLOAT_EQ(p.fRatio, 5);
  EXPECT_FLOAT_EQ(p.fAttack, 50);
  EXPECT_FLOAT_EQ(p.fRelease, 400);
  EXPECT_EQ(p.lChannel, 1);

  c().Chkphaser->setChecked(false);
  EXPECT_EQ(c().LblCompr->text(), "Off");
  EXPECT_FALSE(c().Sldphaser[1]->isEnabled());
  // Switching off puts the slider back to 2, so the 7 set above is not kept for the next time.
  EXPECT_EQ(c().Sldphaser[1]->value(), 2);
  EXPECT_FALSE(BASS_FXGetParameters(state().CompressorFx, &p)) << "the compressor stayed on";
}

TEST_F(VoiceEffectsPanelTest, EqualiserSwitchedOnAppliesTheBandSlidersAtOnce) {
  ToneStream voice(Tone{});
  setVoiceTrack(voice.handle());
  const int sliders[7] = {-10, -4, 0, 3, 10, 6, -1};
  // Moved while the equaliser is off: there is no effect to write to yet, so the gains read below
  // must come from the switching on itself.
  for (int b = 0; b < 7; ++b) c().SldEq[b]->setValue(sliders[b]);

  c().Chkequalizer->click();
  EXPECT_TRUE(state().EqOn);
  EXPECT_EQ(c().Chkequalizer->text(), "EQ/OFF");
  // isHidden() tells whether the widget itself was hidden, whatever the state of its parents;
  // isVisible() would also depend on the window being shown.
  EXPECT_FALSE(c().PicEq->isHidden());
  for (int b = 0; b < 7; ++b) {
    SCOPED_TRACE(b);
    const BASS_BFX_PEAKEQ p = band(b);
    EXPECT_FLOAT_EQ(p.fCenter, kCentres[b]);
    EXPECT_FLOAT_EQ(p.fQ, 1.0f);
    EXPECT_FLOAT_EQ(p.fBandwidth, 2.5f);
    EXPECT_FLOAT_EQ(p.fGain, float(-sliders[b])) << "a slider pulled down lifts its band";
    EXPECT_EQ(p.lChannel, BASS_BFX_CHANALL);
  }
  c().SldEq[2]->setValue(-7);
  EXPECT_FLOAT_EQ(band(2).fGain, 7);

  c().Chkequalizer->click();
  EXPECT_FALSE(state().EqOn);
  EXPECT_EQ(c().Chkequalizer->text(), "EQ/ON");
  EXPECT_TRUE(c().PicEq->isHidden());
  BASS_BFX_PEAKEQ p{};
  EXPECT_FALSE(BASS_FXGetParameters(state().EqFx, &p)) << "the equaliser stayed on";
}

TEST_F(VoiceEffectsPanelTest, ResetLeavesEveryBandAtZeroWhetherTheEqualiserIsOnOrOff) {
  ToneStream voice(Tone{});
  setVoiceTrack(voice.handle());
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    // No band starts at zero, so one that the reset passes over shows up.
    for (int b = 0; b < 7; ++b) c().SldEq[b]->setValue(b % 2 ? 8 : -6);
    equaliser(on);
    c().CmdReset->click();
    for (int b = 0; b < 7; ++b) EXPECT_EQ(c().SldEq[b]->value(), 0) << "slider " << b;
    // Gains can be read back only while the effect exists. In the "on" pass this does nothing and
    // the gains are those the reset wrote; in the "off" pass it creates the effect from the
    // sliders just reset.
    equaliser(true);
    for (int b = 0; b < 7; ++b) EXPECT_FLOAT_EQ(band(b).fGain, 0.0f) << "band " << b;
    equaliser(false);
  }
}

// The expected mix is -0.012 * level^3 dB: 3 gives -0.012 * 27 = -0.324, 5 gives -0.012 * 125 =
// -1.5 and 10 gives -12. The three other parameters must read the same after each move.
TEST_F(VoiceEffectsPanelTest, ReverbMixFollowsTheCubeOfTheSliderAndKeepsTheOtherParameters) {
  ToneStream voice(Tone{});
  setVoiceTrack(voice.handle());
  c().ChkRev->setChecked(true);
  EXPECT_EQ(c().LblRev->text(), "On");
  EXPECT_TRUE(c().Sldrev->isEnabled());

  const struct {
    int level;
    float mixDb;
  } cases[] = {{3, -0.324f}, {10, -12.0f}, {0, 0.0f}, {5, -1.5f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    c().Sldrev->setValue(k.level);
    BASS_DX8_REVERB p{};
    ASSERT_TRUE(BASS_FXGetParameters(state().ReverbFx, &p));
    EXPECT_NEAR(p.fReverbMix, k.mixDb, 1e-4);
    EXPECT_FLOAT_EQ(p.fInGain, 0.0f);
    EXPECT_FLOAT_EQ(p.fReverbTime, 1000.0f);
    EXPECT_FLOAT_EQ(p.fHighFreqRTRatio, 0.001f);
  }

  c().ChkRev->setChecked(false);
  EXPECT_EQ(c().LblRev->text(), "Off");
  EXPECT_FALSE(c().Sldrev->isEnabled());
  // The slider returns to its maximum and not to zero, unlike the equaliser's sliders after a
  // reset.
  EXPECT_EQ(c().Sldrev->value(), c().Sldrev->maximum());
  BASS_DX8_REVERB p{};
  EXPECT_FALSE(BASS_FXGetParameters(state().ReverbFx, &p)) << "the reverb stayed on";
}

// The result is (right - left) / 2, written to both sides: 0.5 and -0.5 give (-0.5 - 0.5) / 2 =
// -0.5, while equal sides give 0. The sign matters, as the second and fourth frames show.
TEST(VocalRemoverProc, EachFrameBecomesHalfTheDifferenceOfRightAndLeftInPlace) {
  const struct {
    float l, r, out;
  } frames[] = {{0.3f, 0.3f, 0.0f},
                {0.5f, -0.5f, -0.5f},
                {0.2f, 0.6f, 0.2f},
                {-1.0f, 1.0f, 1.0f},
                {0.0f, 0.0f, 0.0f}};
  float block[2 * std::size(frames)];
  for (size_t i = 0; i < std::size(frames); ++i) {
    block[2 * i] = frames[i].l;
    block[2 * i + 1] = frames[i].r;
  }
  // It runs on the mixing thread for every block: no heap there.
  const long before = allocationCount();
  // Counting is on just around the call, so allocations made by the test framework do not enter
  // the figure.
  setAllocationCounting(true);
  // The length is in bytes, as BASS passes it to a DSP callback: 5 frames * 2 channels * 4 bytes =
  // 40. The handles and the user pointer are null, so the callback has to manage with the block
  // alone.
  VocalRemoverProc(0, 0, block, sizeof block, nullptr);
  setAllocationCounting(false);
  EXPECT_EQ(allocationCount(), before);
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(block[2 * i], frames[i].out);
    EXPECT_FLOAT_EQ(block[2 * i + 1], frames[i].out);
  }
}

TEST_F(VoiceEffectsPanelTest, VocalRemoverSwitchesTheEqualiserToItsOtherState) {
  ToneStream song(Tone{440, 0.5, 440, 0.5});
  state().PlayChannel = song.handle();
  ToneStream voice(Tone{});
  setVoiceTrack(voice.handle());
  for (const bool eqWasOn : {false, true}) {
    SCOPED_TRACE(eqWasOn ? "equaliser on" : "equaliser off");
    // In the second pass the equaliser is still on from the first, because unticking the remover
    // does not switch it back; the helper then has nothing to click.
    equaliser(eqWasOn);

    c().Chkrem->setChecked(true);
    EXPECT_EQ(state().EqOn, !eqWasOn);
    EXPECT_TRUE(c().chkAmp->isChecked());
    EXPECT_FALSE(c().LblRem->isHidden());
    EXPECT_FALSE(c().Picture6->isHidden());
    // Equal sides cancel to exact zeros, for which peakDb returns -300. The later pull continues
    // the same stream, with the callback removed, and finds the tone at its full 0.5 again.
    EXPECT_LT(peakDb(song.pull(0.2), 0), -100) << "the centred tone is still there";

    c().Chkrem->setChecked(false);
    EXPECT_EQ(state().EqOn, !eqWasOn) << "switching off leaves the equaliser as it is";
    EXPECT_FALSE(c().chkAmp->isChecked());
    EXPECT_EQ(c().vcompr[0]->value(), 10);
    EXPECT_TRUE(c().LblRem->isHidden());
    EXPECT_TRUE(c().Picture6->isHidden());
    EXPECT_NEAR(peakDb(song.pull(0.2), 0), ampDb(0.5), 0.1) << "the remover stayed on";
  }
}

// The song's settings tick the box at play, as an audio song's settings file does.
struct TickingSettings final : SongSettings {
  // Ticking the box runs its ordinary handler in the middle of the play sequence, which is the
  // path the tests below exercise.
  void ModAudio() override { controls->Chkrem->setChecked(true); }
  void modMidi() override {}
  void ModMulti() override {}
  void resetMidiNeutral() override {}
  void resetPackageNeutral() override {}
  void resetAudioNeutral() override {}
  // Must be set before the object is plugged in, since ModAudio dereferences it.
  Controls* controls = nullptr;
};

class VocalRemoverAtPlay : public VoiceEffectsPanelTest {
 protected:
  // Loads `song` with a settings file that ticks the vocal remover, and presses play.
  void playWithTheRemoverSaved(const QString& song) {
    QFile settingsFile(ctx().folder.file(QStringLiteral("SONGCUSTOM"),
                                         QFileInfo(song).fileName() + QStringLiteral(".txt")));
    ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly));
    // The file stays empty: the tick comes from TickingSettings and not from anything read here.
    // Its name keeps the song's extension, as in duet.wav.txt.
    settingsFile.close();
    settings.controls = &c();
    ctx().subsystems.plugSettings(&settings);
    dialogs.chooseFile(song);
    app->karaoke().loading.CmdCarica_Click();
    ASSERT_TRUE(c().CmdPlw->isEnabled());
    c().CmdPlw->click();
    ASSERT_NE(state().PlayChannel.load(), 0u);
  }
  // A member and not a local of the helper, because plugSettings is given its address and the song
  // goes on playing after the helper returns.
  TickingSettings settings;
};

TEST_F(VocalRemoverAtPlay, TickedByTheSettingsItRunsOnceOnTheNewChannel) {
  // A centred tone and a tone on the left only: the left one is all that should be left.
  const QString song = path("duet.wav");
  // Left is 0.4 of 300 Hz plus 0.4 of 1000 Hz, right is the 300 Hz alone. Half of right minus left
  // leaves 0.2 of 1000 Hz on both sides; a second pass over those equal sides would give 0.
  writeWav(song, 3.0, [](int64_t i, int ch) {
    const double t = double(i) / 44100.0;
    return float(0.4 * std::sin(2 * std::numbers::pi * 300 * t) +
                 (ch == 0 ? 0.4 * std::sin(2 * std::numbers::pi * 1000 * t) : 0.0));
  });
  playWithTheRemoverSaved(song);
  // The remover toggles the equaliser, so one run from off ends on and two runs would end off
  // again.
  EXPECT_TRUE(state().EqOn) << "the equaliser was switched twice";
  EXPECT_NE(state().VocalDsp, 0u);
  EXPECT_TRUE(dialogs.messages().empty());

  // Half the side tone, in both channels: a second pass would have left silence.
  double left = 0, right = 0;
  ASSERT_TRUE(runEventsUntil(
      [&] {
        // The low word is the left level and the high word the right, with 32768 for full scale.
        // Both variables keep the values of the last poll, which are the ones compared below.
        const DWORD level = BASS_ChannelGetLevel(state().PlayChannel);
        left = (level & 0xffff) / 32768.0;
        right = (level >> 16) / 32768.0;
        return left > 0.1;
      },
      3000))
      << "nothing heard";
  EXPECT_NEAR(left, 0.2, 0.05);
  EXPECT_NEAR(right, 0.2, 0.05);
}

TEST_F(VocalRemoverAtPlay, AMonoSongIsRefusedAndNothingIsAttached) {
  const std::string mp3 = encodeMp3(dir.path(), 2.0);
  if (mp3.empty()) GTEST_SKIP() << "lame could not make the mono MP3";
  const QString song = path("mono.mp3");
  ASSERT_TRUE(writeBytes(song, mp3));
  playWithTheRemoverSaved(song);

  ASSERT_EQ(dialogs.messages().size(), 1u) << "one refusal, not one per try";
  const ui::MessageRequest& box = dialogs.messages().front();
  EXPECT_EQ(box.text, "Only Stereo ");
  EXPECT_EQ(box.title, "Quorvel Multitrack Recorder");
  EXPECT_EQ(box.icon, ui::MsgIcon::Critical);
  EXPECT_EQ(state().VocalDsp, 0u);
  EXPECT_EQ(state().VocalVolumeFx, 0u);
  // The refusal must come before the side effects: with no DSP attached, neither the equaliser nor
  // chkAmp may have changed, and the song plays on.
  EXPECT_FALSE(state().EqOn);
  EXPECT_FALSE(c().chkAmp->isChecked());
  EXPECT_TRUE(c().Chkrem->isChecked()) << "the box keeps the state it was given";
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING);
}

TEST_F(VoiceEffectsPanelTest, EffectsWithNoStreamOrWhoseStreamWasFreedDoNothing) {
  // Every switch and slider of the panel, on and off again.
  const auto everything = [&] {
    c().ChkRev->setChecked(true);
    c().Sldrev->setValue(7);
    c().Chkphaser->setChecked(true);
    c().Sldphaser[1]->setValue(8);
    c().Chkequalizer->click();
    c().SldEq[0]->setValue(5);
    c().CmdReset->click();
    c().Chkrem->setChecked(true);
    c().Chklow->setChecked(true);
    c().Slider3[0]->setValue(4);
    app->effects().applyVocalRemover();
    app->effects().applyBassBoost();
    c().Chklow->setChecked(false);
    c().Chkrem->setChecked(false);
    c().Chkequalizer->click();
    c().Chkphaser->setChecked(false);
    c().ChkRev->setChecked(false);
  };

  // A MIDI or audio song has no voice track; before any play there is no channel at all.
  everything();
  EXPECT_EQ(state().ReverbFx, 0u);
  EXPECT_EQ(state().CompressorFx, 0u);
  EXPECT_EQ(state().EqFx, 0u);
  EXPECT_EQ(state().VocalDsp, 0u);
  EXPECT_EQ(c().LblRev->text(), "Off");
  EXPECT_EQ(c().LblCompr->text(), "Off");
  EXPECT_EQ(c().Chkequalizer->text(), "EQ/ON");

  // Everything switched on, then the streams go (a stop, a new song) under the effects.
  {
    ToneStream song(Tone{});
    ToneStream voice(Tone{});
    state().PlayChannel = song.handle();
    setVoiceTrack(voice.handle());
    c().ChkRev->setChecked(true);
    c().Chkphaser->setChecked(true);
    c().Chkrem->setChecked(true);  // and with it the equaliser
    c().Chklow->setChecked(true);
    // These checks make sure that effects really were attached; without them the rest would pass
    // even if nothing had been switched on.
    ASSERT_NE(state().ReverbFx, 0u);
    ASSERT_NE(state().CompressorFx, 0u);
    ASSERT_NE(state().EqFx, 0u);
    ASSERT_NE(state().VocalDsp, 0u);
  }
  c().Sldrev->setValue(2);
  c().Sldphaser[1]->setValue(9);
  // The move and the reset after it are two ways of writing band gains, and both now meet a handle
  // whose effect went with its stream.
  for (int b = 0; b < 7; ++b) c().SldEq[b]->setValue(-3);
  c().CmdReset->click();
  c().Slider3[0]->setValue(9);
  for (const HFX fx : {state().ReverbFx, state().CompressorFx, state().EqFx}) {
    // One record serves for the three effect types: its 24 bytes are as large as the equaliser's
    // record and larger than the reverb's. VocalDsp is not in the list, being a DSP handle without
    // parameters to read.
    BASS_BFX_COMPRESSOR2 any{};
    EXPECT_FALSE(BASS_FXGetParameters(fx, &any)) << "an effect outlived its stream";
  }
  c().Chklow->setChecked(false);
  c().Chkrem->setChecked(false);
  // The equaliser is on here because ticking the remover switched it on and unticking left it so;
  // this click therefore turns it off.
  c().Chkequalizer->click();
  c().Chkphaser->setChecked(false);
  c().ChkRev->setChecked(false);
  EXPECT_FALSE(state().EqOn);
  EXPECT_EQ(c().LblRev->text(), "Off");

  // And again on the dead handles kept in the state.
  everything();
}

}  // namespace
}  // namespace quorvel::testing
