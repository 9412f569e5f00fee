/*
 * Plays small MIDI songs in the real window, moves its sliders, buttons and boxes, and checks what
 * reaches the synthesizer and the labels. A test usually goes through playSong, which loads and
 * starts a song, and then reads the live value of a channel with event. Both work on the window
 * state's PlayChannel, so a song has to be loaded before event means anything. The monitor's timer
 * handler is sometimes called directly, so that a label or a mute is checked without waiting for
 * the timer.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

#include "karaoke_fixture.h"
#include "window/context/app_context.h"

using namespace quorvel;
using quorvel::testing::KaraokeFixture;
using quorvel::testing::smfFile;
using quorvel::testing::Track;

class MidiControlsTest : public KaraokeFixture {
 protected:
  HSTREAM playSong(const std::vector<uint8_t>& bytes) {
    loadSong(writeMidi("song.mid", bytes));
    QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
    return state().PlayChannel;
  }
  DWORD event(int channel, DWORD type) {
    return BASS_MIDI_StreamGetEvent(state().PlayChannel, DWORD(channel), type);
  }
};

// The cases fit factor = 20 / (30 - value), with the label at (10 - value) * 5 percent. For 13
// that is 20/17: 500000 microseconds a quarter become 588235, the label reads -15%, and 120 /
// (20/17) gives 102 beats per minute. A larger slider value means a slower song.
TEST_F(MidiControlsTest, TempoSliderScalesTheFileTempoAndShowsPercentAndBpm) {
  playSong(songOf(30));
  struct Case {
    int value;
    float factor;
    DWORD tempo;
    const char* label;
    const char* bpm;
  } cases[] = {
      {0, 2.0f / 3.0f, 333333, "50%", "Bpm: 180.0"},
      {10, 1.0f, 500000, "0%", "Bpm: 120.0"},
      {20, 2.0f, 1000000, "-50%", "Bpm: 60.0"},
      {13, 20.0f / 17.0f, 588235, "-15%", "Bpm: 102.0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c().SldTempo->setValue(k.value);
    EXPECT_FLOAT_EQ(state().MidiTempoFactor, k.factor);
    EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), k.tempo);
    EXPECT_EQ(c().LblTempo->text(), k.label);
    // The handler is called by hand because it refreshes the Bpm label; this-> is needed since the
    // loop variable k hides the method k().
    this->k().monitor.tmrMidiTest_Timer();
    EXPECT_EQ(c().lblBPM->text(), k.bpm);
  }
  // A click on the label puts the tempo back.
  QTest::mouseClick(c().LblTempo, Qt::LeftButton);
  EXPECT_EQ(c().SldTempo->value(), 10);
  EXPECT_EQ(c().LblTempo->text(), "0%");
  EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), 500000u);
}

// The factor has to be applied again whenever the file sends a tempo event of its own, or the song
// would fall back to the file's speed at that point.
TEST_F(MidiControlsTest, TempoFactorHoldsThroughTheFilesTempoChangeAndASeek) {
  Track t;
  t.tempo(0, 500000);
  t.ev(0, {0x90, 60, 90});
  t.tempo(1920, 400000);  // two seconds of the file in
  t.ev(960 * 8, {0x80, 60, 0});
  t.end();
  loadSong(writeMidi("change.mid", smfFile(0, 480, {t})));
  c().SldTempo->setValue(0);  // between load and play: play applies it, once
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM ch = state().PlayChannel;
  EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), 333333u);
  runEventsFor(300);  // the stream's own first tempo event has been heard
  EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), 333333u);
  // At factor 2/3 the change at tick 1920 comes after about 1.33 seconds instead of two, and tick
  // 2100 about 0.1 seconds later, well inside the four-second limit.
  ASSERT_TRUE(
      runEventsUntil([&] { return BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK) > 2100; }, 4000));
  EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), 266667u);  // 2/3 of 400000, halves to even

  // Setting the value alone is not the user's release of the slider, so the release handler is
  // called to make the seek. Back at the start the first tempo, 500000, must come out scaled,
  // neither raw nor left at 266667.
  c().Sldposition->setValue(0);
  k().common.Sldposition_MouseUp();
  EXPECT_EQ(event(0, MIDI_EVENT_TEMPO), 333333u);
}

// The synthesizer takes 100 as no transposition, and the slider runs the other way: sent = 100 -
// value and label = -value, so -10 sends 110 and shows 10. Channel 9, the drums, stays at 100,
// because there a shifted key would pick another instrument.
TEST_F(MidiControlsTest, KeySliderTransposesEveryChannelButTheDrums) {
  playSong(songOf(10));
  struct Case {
    int value;
    DWORD sent;
    const char* label;
  } cases[] = {{-10, 110, "10"}, {3, 97, "-3"}, {0, 100, "0"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c().Vscroll1->setValue(k.value);
    for (int ch = 0; ch < 16; ++ch)
      EXPECT_EQ(event(ch, MIDI_EVENT_TRANSPOSE), ch == 9 ? 100u : k.sent) << "channel " << ch;
    EXPECT_EQ(c().LblPitch->text(), k.label);
  }
  c().Vscroll1->setValue(-4);
  QTest::mouseClick(c().LblPitch, Qt::LeftButton);
  EXPECT_EQ(c().Vscroll1->value(), 0);
  EXPECT_EQ(c().LblPitch->text(), "0");
  EXPECT_EQ(event(0, MIDI_EVENT_TRANSPOSE), 100u);
}

// Both sliders are upside down: volume = (10 - value) / 10, so 7 gives 0.3 and the text 3, and 10
// is silence.
TEST_F(MidiControlsTest, VolumeSlidersSetTheSoundFontAndMasterVolumes) {
  playSong(songOf(10));
  struct Font {
    int value;
    float volume;
    const char* text;
  } fonts[] = {{1, 0.9f, "9"}, {10, 0.0f, "0"}, {7, 0.3f, "3"}, {5, 0.5f, "5"}};
  for (const Font& f : fonts) {
    SCOPED_TRACE(f.value);
    c().Sldvol->setValue(f.value);
    EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(state().SoundFont), f.volume);
    EXPECT_EQ(c().TextR->text(), f.text);
  }
  for (int v : {0, 10, 3}) {
    SCOPED_TRACE(v);
    c().Slider1->setValue(v);
    EXPECT_FLOAT_EQ(BASS_GetVolume(), float(10 - v) / 10.0f);
  }
}

TEST_F(MidiControlsTest, MelodyGuideOffKeepsChannelThreeMutedAgainstTheFilesVolumeEvents) {
  Track t;
  t.tempo(0, 500000);
  t.ev(0, {0x93, 67, 100});
  for (int i = 0; i < 40; ++i) t.ev(96, {0xB3, 7, 127});  // every 100 ms
  t.ev(0, {0x83, 67, 0});
  t.end();
  playSong(smfFile(0, 480, {t}));
  EXPECT_FALSE(c().CmdOn->isHidden());
  EXPECT_TRUE(c().CmdOff->isHidden());

  QTest::mouseClick(c().CmdOn, Qt::LeftButton);
  EXPECT_EQ(event(3, MIDI_EVENT_VOLUME), 127u);
  EXPECT_TRUE(c().CmdOn->isHidden());
  EXPECT_FALSE(c().CmdOff->isHidden());

  QTest::mouseClick(c().CmdOff, Qt::LeftButton);
  EXPECT_EQ(event(3, MIDI_EVENT_VOLUME), 0u);
  EXPECT_FALSE(c().CmdOn->isHidden());
  EXPECT_TRUE(c().CmdOff->isHidden());

  // The file turns the channel up every 100 ms; every monitor tick mutes it again. Counted
  // in ticks, not wall time, so a loaded machine's late timers do not matter.
  int ticks = 0, loudAfterTick = 0;
  bool sawLoud = false;
  // The lambda holds references to this test's locals, so the connection has to be cut before they
  // go out of scope.
  const auto probe = QObject::connect(c().tmrMidiTest, &QTimer::timeout, [&] {
    ++ticks;  // runs after the monitor's own handler, connected first
    if (event(3, MIDI_EVENT_VOLUME) != 0) ++loudAfterTick;
  });
  // The 40 volume events are spread over four seconds of the song, longer than this window.
  // Running the event loop 5 ms at a time samples the volume between monitor ticks, where the
  // channel may be loud.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  while (std::chrono::steady_clock::now() < until) {
    runEventsFor(5);
    sawLoud = sawLoud || event(3, MIDI_EVENT_VOLUME) != 0;
  }
  QObject::disconnect(probe);
  EXPECT_TRUE(sawLoud) << "the file's volume events never arrived; the test shows nothing";
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(loudAfterTick, 0);
  k().monitor.tmrMidiTest_Timer();
  EXPECT_EQ(event(3, MIDI_EVENT_VOLUME), 0u);
}

TEST_F(MidiControlsTest, MuteBoxSilencesItsChannelAndRestoresItsSlot) {
  playSong(songOf(10));
  QCheckBox* box = c().Check1[0];
  Slider* slider = c().Slider2[0];
  // The box is enabled and ticked by hand so that the click that follows clears it.
  box->setEnabled(true);
  box->setChecked(true);

  QTest::mouseClick(box, Qt::LeftButton);  // cleared: muted
  EXPECT_FALSE(box->isChecked());
  // The channel sliders are inverted as well: 127 is the silent end, matching the event volume of
  // 0.
  EXPECT_EQ(slider->value(), 127);
  EXPECT_FALSE(slider->isEnabled());
  EXPECT_EQ(event(0, MIDI_EVENT_VOLUME), 0u);

  // A value other than the 127 now on the slider shows that the tick reads the slot; the volume
  // sent is 127 - 27 = 100.
  state().SlotVolume[0] = 27;
  QTest::mouseClick(box, Qt::LeftButton);  // ticked: the slot's value again
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(slider->value(), 27);
  EXPECT_TRUE(slider->isEnabled());
  EXPECT_EQ(event(0, MIDI_EVENT_VOLUME), 100u);
}
