// The latency setting's measuring step in the window, on the null devices joined by a
// loopback of known delay: a take lands late by the delay, the measurement finds it, and
// the next take lines up.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <cstdlib>

#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "record/latency_probe.h"
#include "song_files.h"
#include "wav_reader.h"
#include "window/context/controls.h"
#include "window/record/voice_recording.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

using ui::MsgAnswer;

constexpr double kDelayMs = 23.7;

// A 1 ms burst every half second.
float burst(int64_t i, int) {
  return i % 22050 < 44 ? 0.7f : 0.0f;
}

class LatencyStep : public WindowFixture {
 protected:
  void SetUp() override {
    setenv("QUORVEL_AUDIO_LOOPBACK", "23.7", 1);
    ASSERT_NO_FATAL_FAILURE(start());
    writeWav(path("clicks.wav"), 4.0, burst);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    unsetenv("QUORVEL_AUDIO_LOOPBACK");
  }
  // A take of three seconds of the clicks; how many ms late its voice lies.
  double takeOffsetMs() {
    dialogs.chooseFile(path("clicks.wav"));
    app->karaoke().loading.CmdCarica_Click();
    Controls& c = controls();
    c.CmdRec->click();
    c.CmdPlw->click();
    const HSTREAM play = state().PlayChannel;
    EXPECT_NE(play, 0u);
    EXPECT_TRUE(runEventsUntil(
        [&] {
          return BASS_ChannelBytes2Seconds(play, BASS_ChannelGetPosition(play, BASS_POS_BYTE)) >
                 3.0;
        },
        60000));
    dialogs.answer(MsgAnswer::Cancel);  // the take's WAVs stay in TKKK
    c.CmdStw->click();
    const QDir tkkk(ctx().folder.folder("TKKK"));
    const WavFile b = readWav(tkkk.filePath("BackingTrack.WAV").toStdString());
    const WavFile v = readWav(tkkk.filePath("vocaltrack.wav").toStdString());
    EXPECT_GT(b.seconds(), 2.5);
    EXPECT_GT(v.seconds(), 2.5);
    return double(record::offsetFrames(b.mono(), v.mono(), 4410)) * 1000.0 / 44100.0;
  }
  // A take in which a busy machine let the output run dry holds the gap the singer heard,
  // not the path: it is taken again (at most three takes).
  double steadyTakeOffsetMs() {
    double ms = 0;
    for (int take = 0; take < 3; ++take) {
      const uint64_t dry = audio::testing::outputUnderruns();
      ms = takeOffsetMs();
      if (audio::testing::outputUnderruns() == dry) break;
    }
    return ms;
  }
};

TEST_F(LatencyStep, AMeasuredCorrectionLinesTheNextTakeUpWithin1ms) {
  EXPECT_NEAR(steadyTakeOffsetMs(), kDelayMs, 1.0) << "without a correction the voice is late";

  QAction* entry = controls().mnutil->findChild<QAction*>("mnuLatency");
  ASSERT_NE(entry, nullptr);
  dialogs.clearRecord();
  dialogs.answer(MsgAnswer::Yes);  // measure
  entry->trigger();
  EXPECT_NEAR(app->recording().latencyCorrectionMs(), kDelayMs, 1.0);
  EXPECT_DOUBLE_EQ(readLatencyCorrection(dir.path()), app->recording().latencyCorrectionMs());
  ASSERT_EQ(dialogs.messages().size(), 2u);
  const QString said = dialogs.messages()[1].text;
  EXPECT_TRUE(said.contains(QStringLiteral("la voce arriva 23.")) &&
              said.contains(QStringLiteral("ms dopo di quanto dicono le schede audio")))
      << said.toStdString();
  EXPECT_TRUE(controls().CmdRec->window()->isEnabled()) << "the window takes input again";

  EXPECT_NEAR(steadyTakeOffsetMs(), 0.0, 1.0);
}

TEST_F(LatencyStep, NoMeasurementWhileASongPlays) {
  dialogs.chooseFile(path("clicks.wav"));
  app->karaoke().loading.CmdCarica_Click();
  controls().CmdPlw->click();
  ASSERT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING);
  dialogs.clearRecord();
  dialogs.answer(MsgAnswer::Yes);
  controls().mnutil->findChild<QAction*>("mnuLatency")->trigger();
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[1].text, "Ferma la canzone prima di misurare la latenza.");
  EXPECT_EQ(app->recording().latencyCorrectionMs(), 0.0);
}

}  // namespace
}  // namespace quorvel::testing
