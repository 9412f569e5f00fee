// Journeys a singer makes on a real X server: the mouse at screen positions, the file name
// typed into the window's own file dialog, a screenshot per step in
// build/artifacts/journeys/. QUORVEL_JOURNEY_SONG names a MIDI song to use instead of the
// short one made here (the demo song, say).
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

// Drives two whole sessions, one with a MIDI song and one with an MP3, from the file dialog
// through play, stop and a second play left to run out. Progress is judged by what a singer would
// see: the clock labels and the amount of lyrics drawn in the sung colour. Each session ends by
// opening the file dialog again, which shows that the window is ready for another song.
class Journey : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  // Both tests use the same step names, so each sets prefix before its first shot; otherwise
  // midi-01-start and mp3-01-start would be one name.
  void shot(const char* name) { Person::screenshot(prefix + QLatin1String(name)); }

  // "LOAD FILE", then the name typed into the dialog and Enter. False when no dialog came.
  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      shot("02a-dialog");
      person->type(file);
      shot("02b-typed");
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(100);
    return seen;
  }

  // "LOAD FILE" once more after the song: the dialog comes, and Escape leaves it.
  bool loadFileOpensTheDialogAgain() {
    // Escape closes the dialog without choosing a file. The result is read straight after the
    // click, so the handler has to have run by the time the click returns.
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      shot("07-dialog-again");
      person->pressKey(Qt::Key_Escape);
    });
    person->click(c().CmdCarica);
    return seen;
  }

  // Samples every second pixel in both directions, a quarter of the pane, so a count of 50 stands
  // for about 200 pixels. Only exact matches count, which leaves out blended letter edges.
  int sungPixels() {
    const QImage& pane = c().Picture3->image();
    const QColor sung = app->context().lyricsLook.SungColor;
    int n = 0;
    for (int y = 0; y < pane.height(); y += 2)
      for (int x = 0; x < pane.width(); x += 2) n += pane.pixelColor(x, y) == sung;
    return n;
  }
  // Labels reading 1 and 05 give 65; text that is not a number counts as 0.
  int elapsedSeconds() { return c().lblM->text().toInt() * 60 + c().lblS->text().toInt(); }

  QString prefix;
};

TEST_F(Journey, MidiSongLoadPlayStopAndPlayToTheEnd) {
  // A song named in the environment meets the same limits as the short one: two seconds on the
  // clock and sung lyrics on the pane within 6 s of play.
  QString song = qEnvironmentVariable("QUORVEL_JOURNEY_SONG");
  if (song.isEmpty()) song = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(5.0));
  prefix = QStringLiteral("midi-");
  shot("01-start");

  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";
  shot("02-loaded");
  ASSERT_EQ(state().SongPath, song);
  ASSERT_TRUE(c().Cmd_play->isEnabled());

  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  EXPECT_TRUE(Person::waitFor([&] { return elapsedSeconds() >= 2 && sungPixels() > 50; }, 6000))
      << "clock " << elapsedSeconds() << " s, sung pixels " << sungPixels();
  shot("03-playing");

  person->click(c().Cmd_Stop);
  EXPECT_FALSE(state().MidiMode) << "the stop button did not take the click";
  const int stoppedAt = elapsedSeconds();
  // Longer than one second, so a clock still running would have to change its reading.
  Person::wait(1500);
  EXPECT_EQ(elapsedSeconds(), stoppedAt) << "the clock ran on after Stop";
  shot("04-stopped");

  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode);
  shot("05-playing-again");
  // The limit follows the song's real length, because a song from the environment may be long: 5 s
  // gives 5000, and the wait below then lasts up to 11000 ms.
  const int lengthMs =
      int(BASS_ChannelBytes2Seconds(state().PlayChannel,
                                    BASS_ChannelGetLength(state().PlayChannel, BASS_POS_BYTE)) *
          1000);
  EXPECT_TRUE(Person::waitFor([&] { return !state().MidiMode; }, lengthMs + 6000))
      << "still playing after its end";
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  shot("06-ended");

  EXPECT_TRUE(loadFileOpensTheDialogAgain()) << "LOAD FILE did not open the dialog after the end";
}

TEST_F(Journey, Mp3BackingWithLyricsKeyAndTempoMovedWhilePlaying) {
  const QString song = writeSyltMp3(QStringLiteral("backing.mp3"), 6.0);
  prefix = QStringLiteral("mp3-");
  shot("01-start");

  ASSERT_TRUE(loadThroughTheDialog(song));
  shot("02-loaded");
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  EXPECT_TRUE(c().Lbltmp->isVisible());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  EXPECT_TRUE(Person::waitFor([&] { return elapsedSeconds() >= 1 && sungPixels() > 50; }, 5000))
      << "clock " << elapsedSeconds() << " s, sung pixels " << sungPixels();
  shot("03-playing");

  person->dragSlider(c().SldMp3[0], 3);
  person->dragSlider(c().SldMp3[1], 10);
  shot("04-key-and-tempo");
  const HSTREAM ch = state().PlayChannel;
  // Both start at 0, which neither check below accepts, so a value that was not filled in fails
  // the test.
  float pitch = 0, tempo = 0;
  BASS_ChannelGetAttribute(ch, BASS_ATTRIB_TEMPO_PITCH, &pitch);
  BASS_ChannelGetAttribute(ch, BASS_ATTRIB_TEMPO, &tempo);
  EXPECT_EQ(c().SldMp3[0]->value(), 3);
  EXPECT_EQ(c().SldMp3[1]->value(), 10);
  EXPECT_FLOAT_EQ(pitch, 3.0f);
  EXPECT_FLOAT_EQ(tempo, 10.0f);
  EXPECT_EQ(c().LblTone->text(), QStringLiteral("3"));
  EXPECT_EQ(c().Lbltmp->text(), QStringLiteral("10%"));
  EXPECT_TRUE(c().Lbltmp->isVisible());

  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled()) << "the audio stop button did not take the click";
  shot("05-stopped");

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled());
  // The end is recognised by LOAD FILE coming back on, and the check before it makes sure that
  // play has begun. The 12 s allowed are twice the song's 6 s.
  EXPECT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 12000))
      << "still playing after its end";
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  shot("06-ended");

  EXPECT_TRUE(loadFileOpensTheDialogAgain()) << "LOAD FILE did not open the dialog after the end";
}

}  // namespace
}  // namespace quorvel::testing
