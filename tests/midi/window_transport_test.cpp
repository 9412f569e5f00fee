#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <thread>

#include "karaoke_fixture.h"
#include "noting_recorder.h"
#include "window/context/app_context.h"

using namespace quorvel;
using quorvel::testing::KaraokeFixture;
using quorvel::testing::NotingRecorder;

namespace {

bool paneIsBlank(ui::PictureBox* pane) {
  const QImage& img = pane->image();
  const QRgb bg = pane->backgroundColor().rgb();
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != bg) return false;
  return true;
}

// A plain stream playing silence: shows whether the mixing keeps running.
DWORD silence(HSTREAM, void* buffer, DWORD length, void*) {
  std::memset(buffer, 0, length);
  return length;
}

}  // namespace

class MidiTransportTest : public KaraokeFixture {};

TEST_F(MidiTransportTest, PlayStopAndPlayAgainRecreatesTheStream) {
  loadSong(quorvel::testing::demoSong());
  PlayerState& s = state();
  const HSTREAM loaded = s.PlayChannel;
  c().Sldvol->setValue(1);  // moved before play: play still starts at half volume

  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  EXPECT_EQ(s.PlayChannel.load(), loaded);  // the stream of the load is used first
  EXPECT_EQ(BASS_ChannelIsActive(loaded), BASS_ACTIVE_PLAYING);
  EXPECT_TRUE(s.MidiMode);
  EXPECT_TRUE(c().Timer1->isActive());
  EXPECT_TRUE(c().tmrMidiTest->isActive());
  EXPECT_TRUE(c().TimTps->isActive());
  EXPECT_TRUE(c().Cmd_Stop->isEnabled());
  EXPECT_TRUE(c().CmdPause->isEnabled());
  EXPECT_FALSE(c().Cmd_play->isEnabled());
  EXPECT_FALSE(c().CmdCarica->isEnabled());
  EXPECT_FALSE(c().MnuFile->isEnabled());
  EXPECT_FALSE(c().MnuExit->isEnabled());
  EXPECT_FALSE(c().mnew->isEnabled());
  EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(s.SoundFont), 0.5f);
  EXPECT_EQ(c().TextR->text(), "5");

  // The lyric clock moves as the synthesizer reaches the marks, and the pane shows them.
  ASSERT_TRUE(runEventsUntil([&] { return s.SyncTick.load() > 0 && s.NextUnit > 2; }, 8000));
  EXPECT_FALSE(paneIsBlank(c().Picture3));

  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  EXPECT_EQ(s.PlayChannel.load(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(loaded), BASS_ACTIVE_STOPPED);
  EXPECT_FALSE(s.StreamReady);
  EXPECT_FALSE(s.MidiMode);
  EXPECT_FALSE(c().Timer1->isActive());
  EXPECT_FALSE(c().TimTps->isActive());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  EXPECT_FALSE(c().Cmd_Stop->isEnabled());
  EXPECT_FALSE(c().CmdPause->isEnabled());
  EXPECT_TRUE(c().MnuFile->isEnabled());
  EXPECT_TRUE(c().CmdRec->isEnabled());
  EXPECT_EQ(c().Sldposition->value(), 0);
  EXPECT_TRUE(paneIsBlank(c().Picture3));

  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM again = s.PlayChannel;
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, loaded);
  EXPECT_EQ(BASS_ChannelIsActive(again), BASS_ACTIVE_PLAYING);
  EXPECT_GT(s.Lyrics.Units.size(), 10u);  // the timeline was rebuilt with the stream
  EXPECT_EQ(s.NextUnit, 0);
  ASSERT_TRUE(runEventsUntil([&] { return s.NextUnit > 2; }, 8000));
}

TEST_F(MidiTransportTest, EndOfSongResetsTheTransportWithoutHoldingUpTheWindowOrTheMixing) {
  loadSong(writeMidi("short.mid", songOf(1.0)));
  PlayerState& s = state();
  // Another playing channel, to see the mixing go on during the end notification's wait.
  const HSTREAM other = BASS_StreamCreate(44100, 2, 0, &silence, nullptr);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(other, FALSE));

  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM ch = s.PlayChannel;
  ASSERT_TRUE(runEventsUntil([&] { return s.StreamEnded.load(); }, 5000));
  const auto ended = std::chrono::steady_clock::now();
  const QWORD before = BASS_ChannelGetPosition(other, BASS_POS_BYTE);
  ASSERT_TRUE(runEventsUntil([&] { return !s.MidiMode; }, 3000));
  // The monitor handled the end while the notification was still waiting its second.
  EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::milliseconds(900));
  // The monitor may have come at once; look at the mixing over a window that lies inside the
  // notification's wait, whatever the monitor's phase.
  runEventsUntil(
      [&] { return std::chrono::steady_clock::now() - ended > std::chrono::milliseconds(300); },
      1000);
  const QWORD after = BASS_ChannelGetPosition(other, BASS_POS_BYTE);
  EXPECT_GT(after, before + 44100 * 8 / 10) << "mixing stalled while the end notification waited";
  BASS_StreamFree(other);

  EXPECT_FALSE(s.StreamEnded);
  EXPECT_EQ(s.PlayChannel.load(), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_STOPPED);
  EXPECT_FALSE(s.StreamReady);
  EXPECT_FALSE(c().Timer1->isActive());
  EXPECT_FALSE(c().TimTps->isActive());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  EXPECT_FALSE(c().Cmd_Stop->isEnabled());
  EXPECT_TRUE(c().MnuExit->isEnabled());
  EXPECT_TRUE(c().wavp3->isEnabled());
  EXPECT_TRUE(c().CmdRec->isEnabled());
  runEventsFor(50);
  EXPECT_TRUE(paneIsBlank(c().Picture3));

  // Played again, it makes a new stream and ends again.
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  EXPECT_NE(s.PlayChannel.load(), 0u);
  ASSERT_TRUE(runEventsUntil([&] { return !s.MidiMode; }, 5000));
}

TEST_F(MidiTransportTest, ASongEndingDuringARecordingWaitsForStop) {
  NotingRecorder recorder(state());
  ctx().subsystems.plugRecorder(&recorder);
  const auto unplug = qScopeGuard([&] { ctx().subsystems.plugRecorder(nullptr); });
  const int& countIns = recorder.countIns;
  const QString& finishedWith = recorder.finishedWith;
  loadSong(writeMidi("short.mid", songOf(0.6)));
  state().RecordArmed = true;
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  EXPECT_EQ(countIns, 1);
  ASSERT_TRUE(runEventsUntil([&] { return state().StreamEnded.load(); }, 5000));
  runEventsFor(1200);  // two monitor ticks
  // The end notification had the pane cleared although the controls stay as they are.
  EXPECT_TRUE(paneIsBlank(c().Picture3));
  EXPECT_TRUE(state().StreamEnded);
  EXPECT_TRUE(state().MidiMode);
  EXPECT_TRUE(c().Cmd_Stop->isEnabled());
  EXPECT_FALSE(c().Cmd_play->isEnabled());

  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  EXPECT_EQ(finishedWith, "RECORDER");
  EXPECT_FALSE(state().MidiMode);
  EXPECT_TRUE(c().CmdRec->isEnabled());
}

TEST_F(MidiTransportTest, CountInCancelledLeavesTheSongReadyToPlay) {
  NotingRecorder recorder(state(), true);
  ctx().subsystems.plugRecorder(&recorder);
  const auto unplug = qScopeGuard([&] { ctx().subsystems.plugRecorder(nullptr); });
  loadSong(writeMidi("song.mid", songOf(3)));
  state().RecordArmed = true;
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  EXPECT_EQ(state().PlayChannel.load(), 0u);
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  EXPECT_FALSE(c().tmrMidiTest->isActive());
}

TEST_F(MidiTransportTest, PauseHoldsThePositionAndTheNextLoadReopensTheDevice) {
  loadSong(writeMidi("song.mid", songOf(20)));
  PlayerState& s = state();
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM ch = s.PlayChannel;
  runEventsFor(300);

  QTest::mouseClick(c().CmdPause, Qt::LeftButton);
  EXPECT_TRUE(s.Paused);
  EXPECT_TRUE(s.PausedOnce);
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PAUSED);
  runEventsFor(200);  // what was already sent to the device plays out
  const QWORD held = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  runEventsFor(300);
  EXPECT_EQ(BASS_ChannelGetPosition(ch, BASS_POS_BYTE), held);

  QTest::mouseClick(c().CmdPause, Qt::LeftButton);
  EXPECT_FALSE(s.Paused);
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
  ASSERT_TRUE(
      runEventsUntil([&] { return BASS_ChannelGetPosition(ch, BASS_POS_BYTE) > held; }, 2000));

  // While a recording is armed the button does nothing.
  s.RecordArmed = true;
  QTest::mouseClick(c().CmdPause, Qt::LeftButton);
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
  s.RecordArmed = false;

  // Paused once: the next load releases the library and opens the output again.
  QTest::mouseClick(c().CmdPause, Qt::LeftButton);
  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  loadSong(writeMidi("next.mid", songOf(4)));
  EXPECT_FALSE(s.PausedOnce);
  EXPECT_FALSE(s.Paused);
  EXPECT_EQ(ended, std::vector<int>{});
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM next = s.PlayChannel;
  ASSERT_NE(next, 0u);
  ASSERT_TRUE(runEventsUntil(
      [&] { return BASS_ChannelGetPosition(next, BASS_POS_BYTE) > 44100 * 4; }, 3000))
      << "the new song does not play after the device was opened again";
  // With the SoundFont still in place: the held note is heard.
  EXPECT_TRUE(runEventsUntil([&] { return BASS_ChannelGetLevel(next) > 0; }, 2000));
  EXPECT_GT(s.NextUnit, 1);  // and its lyric notifications arrive
}

TEST_F(MidiTransportTest, PositionSliderSeeksInTicksAndTheClockFollows) {
  loadSong(writeMidi("long.mid", songOf(210)));
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const HSTREAM ch = state().PlayChannel;
  Slider* pos = c().Sldposition;

  // Pressing stops the monitor so it does not move the knob; releasing seeks.
  QTest::mousePress(pos, Qt::LeftButton, {}, QPoint(pos->width() / 2, pos->height() / 2));
  EXPECT_FALSE(c().tmrMidiTest->isActive());
  pos->setValue(600);  // 600 x 120 ticks = 75 s at 960 ticks a second
  QTest::mouseRelease(pos, Qt::LeftButton, {}, QPoint(pos->width() / 2, pos->height() / 2));
  EXPECT_TRUE(c().tmrMidiTest->isActive());
  ASSERT_TRUE(runEventsUntil(
      [&] {
        const QWORD t = BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK);
        return t != ~QWORD{0} && t >= 72000;
      },
      2000));

  ASSERT_TRUE(
      runEventsUntil([&] { return c().lblM->text() == "01" && c().lblS->text() >= "15"; }, 2500))
      << qPrintable(c().lblM->text()) << ":" << qPrintable(c().lblS->text());
  // The monitor moves the knob from there on.
  ASSERT_TRUE(runEventsUntil([&] { return pos->value() > 600; }, 2000));
  EXPECT_LT(pos->value(), 620);
}

// One tempo all through (100 beats per minute): after a seek the tempo played, and the one
// shown, are the file's times the factor, whether the slider was moved before play or set
// from the song's settings file.
TEST_F(MidiTransportTest, TheTempoPlayedAndShownStayPutAfterASeek) {
  quorvel::testing::Track t;
  t.tempo(0, 600000);
  for (uint32_t i = 0; i < 60; ++i) t.noteAt(i * 480, i * 480 + 240, 60);
  t.end(480);
  const QString song = writeMidi("one tempo.mid", quorvel::testing::smfFile(0, 480, {t}));
  const QString settings = QDir(ctx().folder.folder("SONGCUSTOM")).filePath("one tempo.mid.txt");
  struct Case {
    int slider;
    bool fromSettings;
    const char* shown;
    DWORD played;  // microseconds per quarter note in force in the stream
  };
  for (const Case& k : {Case{10, false, "Bpm: 100.0", 600000}, Case{12, false, "Bpm: 90.0", 666667},
                        Case{8, false, "Bpm: 110.0", 545455}, Case{12, true, "Bpm: 90.0", 666667},
                        Case{8, true, "Bpm: 110.0", 545455}}) {
    SCOPED_TRACE(std::string(k.shown) + (k.fromSettings ? " from the settings file" : ""));
    QFile::remove(settings);
    loadSong(song);
    if (k.fromSettings) {
      // Saved with "SAVE MODIFY" while it plays; the next play sets the slider from the file.
      QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
      c().SldTempo->setValue(k.slider);
      QTest::mouseClick(c().CmdMidi, Qt::LeftButton);
      ASSERT_TRUE(QFile::exists(settings));
      QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
      c().SldTempo->setValue(10);
    } else {
      c().SldTempo->setValue(k.slider);
    }
    QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
    const HSTREAM ch = state().PlayChannel;
    ASSERT_TRUE(runEventsUntil([&] { return c().lblBPM->text() == k.shown; }, 2000))
        << qPrintable(c().lblBPM->text());
    for (int to : {100, 40, 150}) {
      Slider* pos = c().Sldposition;
      const QPoint mid(pos->width() / 2, pos->height() / 2);
      QTest::mousePress(pos, Qt::LeftButton, {}, mid);
      pos->setValue(to);
      QTest::mouseRelease(pos, Qt::LeftButton, {}, mid);
      ASSERT_TRUE(runEventsUntil(
          [&] {
            const QWORD tick = BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK);
            return tick != ~QWORD{0} && tick >= QWORD(to) * 120;
          },
          2000));
      runEventsFor(1100);  // two monitor ticks
      EXPECT_EQ(BASS_MIDI_StreamGetEvent(ch, 0, MIDI_EVENT_TEMPO), k.played)
          << "after a seek to " << to;
      EXPECT_EQ(c().lblBPM->text(), k.shown) << "after a seek to " << to;
    }
    QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  }
  QFile::remove(settings);
}
