// Tempo detection over the first 30 seconds, off the window's thread, shown in lblBPM.
#include <QFileInfo>
#include <QProcess>

#include "playback_fixture.h"

namespace quorvel::testing {
namespace {

// The song is a click at 100 beats a minute, 32 seconds long, so the 30 seconds analysed are
// filled with clicks.
class AudioSongTempo : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    song = path("click100.wav");
    writeWav(song, 32.0, clickTrack(100.0));
  }
  QString song;
};

TEST_F(AudioSongTempo, AClickTrackShowsItsTempoTimesTheRateRatio) {
  struct Case {
    int tempoSlider;
    int expected;
  };
  // The slider is in per cent: at 20 the song runs 1.2 times as fast and the label has to show
  // 120.
  for (const Case& k : {Case{0, 100}, Case{20, 120}}) {
    SCOPED_TRACE(k.tempoSlider);
    // Cleared at each pass, so the text of the one before cannot pass for a new result.
    controls().lblBPM->setText("Bpm: ");
    load(song);
    controls().CmdPlw->click();
    // The click has returned; the result comes through the event loop.
    EXPECT_EQ(audio->tempo.pending(), 1);
    EXPECT_EQ(controls().lblBPM->text(), "Bpm: ");
    // Moved while the detection is still pending: the label takes the rate in force when the
    // result arrives, while BpmValue stays at the song's own 100.
    controls().SldMp3[1]->setValue(k.tempoSlider);
    ASSERT_TRUE(runEventsUntil([&] { return audio->tempo.pending() == 0; }, 20000));
    EXPECT_NEAR(audio->tempo.BpmValue(), 100.0, 0.6);
    const QString text = controls().lblBPM->text();
    ASSERT_TRUE(text.startsWith("Bpm: ")) << text.toStdString();
    EXPECT_NEAR(text.mid(5).toInt(), k.expected, 1) << text.toStdString();
    controls().CmdStw->click();
  }
}

// The demo song rendered by quorvel-cli, played as an audio song: the window shows the
// song's own tempo (100.5), not half of it.
TEST_F(AudioSongTempo, TheRenderedDemoShowsItsOwnTempo) {
  const QString font = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
  if (!QFileInfo::exists(font)) GTEST_SKIP() << "no GM SoundFont installed";
  const QString demo = path("demo.wav");
  QProcess render;
  render.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-cli"),
               {"render", QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar"), "-o",
                demo, "--soundfont", font});
  ASSERT_TRUE(render.waitForFinished(120000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  controls().lblBPM->setText("Bpm: ");
  load(demo);
  controls().CmdPlw->click();
  ASSERT_TRUE(runEventsUntil([&] { return audio->tempo.pending() == 0; }, 20000));
  // Two per cent allows about 98.5 to 102.5, so half the tempo, 50.25, is far outside.
  EXPECT_NEAR(audio->tempo.BpmValue(), 100.5, 100.5 * 0.02);
  // Stricter than the line above: the label must read exactly 100.
  EXPECT_EQ(controls().lblBPM->text(), "Bpm: 100");
  controls().CmdStw->click();
}

// Play and stop follow each other without the event loop running between them, so the result
// cannot arrive before the stop. The pending count must still fall to 0 for a dropped result, or
// the wait would time out.
TEST_F(AudioSongTempo, AResultForASongAlreadyStoppedIsDropped) {
  load(song);
  controls().CmdPlw->click();
  controls().CmdStw->click();
  ASSERT_TRUE(runEventsUntil([&] { return audio->tempo.pending() == 0; }, 20000));
  EXPECT_EQ(controls().lblBPM->text(), "Bpm: ");
}

TEST_F(AudioSongTempo, AFileWithoutAudioLeavesTheLabel) {
  const QString bad = path("zip.mp3");
  writeBytes(bad, std::string("PK\x03\x04", 4) + std::string(3000, '\0'));
  // The path is set directly and the detection called by hand, without load or play, so only the
  // detection can touch the label.
  state().SongPath = bad;
  controls().lblBPM->setText("Bpm: 87");
  audio->tempo.BpmDetect(true, 0.0, 30.0);
  ASSERT_TRUE(runEventsUntil([&] { return audio->tempo.pending() == 0; }, 20000));
  // A failed detection keeps the earlier text and gives 0 as its value.
  EXPECT_EQ(controls().lblBPM->text(), "Bpm: 87");
  EXPECT_EQ(audio->tempo.BpmValue(), 0.0f);
}

}  // namespace
}  // namespace quorvel::testing
