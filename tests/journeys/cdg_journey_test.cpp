// An MP3+G song on a real X server: its .cdg typed into the window's own file dialog, played
// with its graphics in the lyrics pane (seen in screenshots), the tempo dragged faster, and
// stopped. Screenshots in build/artifacts/journeys/cdg-*.png.
#include <QGuiApplication>

#include "mp3g_files.h"
#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

// Tells the progress of the graphics from one sampled pixel, since the made .cdg shows a colour
// for each second. That pixel is read from the image the pane holds and again from a screenshot,
// so drawing into the pane and its appearance on the screen are checked apart. The test waits for
// the pane to reach a second before it takes the screenshot that must show the same one.
class CdgJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    ASSERT_NO_FATAL_FAILURE(startPlayer(true));
  }

  QString shot(const char* name) { return Person::screenshot(QStringLiteral("cdg-") + name); }

  // The handler is set before the click, so that it is in place when the dialog opens; with no
  // dialog, seen stays false.
  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      shot("02a-typed");
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(100);
    return seen;
  }

  // Where the screen's pixel (x, y) is on the screen, and which second's colour is there in
  // the pane and in a screenshot.
  QPoint onScreen(int x, int y) {
    return c().Picture3->mapToGlobal(paneSpotOf(c().Picture3->size(), x, y));
  }
  // The spot comes from the image's own size here and from the widget's size in onScreen, as each
  // is a position in a different picture.
  int secondInPane() {
    const QImage& pane = std::as_const(*c().Picture3).image();
    return cdgSecondOf(pane.pixelColor(paneSpotOf(pane.size(), 150, 108)), 0, 5);
  }
  int secondInShot(const QString& png) {
    return cdgSecondOf(QImage(png).pixelColor(onScreen(150, 108)), 0, 5);
  }
};

TEST_F(CdgJourney, AnMp3gSongTypedIntoTheDialogShowsItsGraphicsFasterWithTheTempoAndStops) {
  const std::string mp3 = encodeMp3(songs.path(), 8.0);
  ASSERT_FALSE(mp3.empty()) << "lame failed";
  const QString audio = songs.filePath("Karaoke Night.mp3");
  ASSERT_TRUE(writeBytes(audio, mp3));
  ASSERT_TRUE(writeBytes(songs.filePath("Karaoke Night.cdg"), madeCdg(8.0)));
  shot("01-start");

  ASSERT_TRUE(loadThroughTheDialog(songs.filePath("Karaoke Night.cdg")))
      << "LOAD FILE opened no dialog";
  shot("02-loaded");
  ASSERT_EQ(state().SongPath, audio) << "the graphics play with their audio";
  ASSERT_TRUE(c().CmdPlw->isEnabled());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  ASSERT_TRUE(Person::waitFor([&] { return secondInPane() == 1; }, 5000))
      << "second " << secondInPane() << " in the pane";
  const QString playing = shot("03-playing");
  EXPECT_EQ(secondInShot(playing), 1) << "the screen of the second second, on the screen";
  EXPECT_EQ(QImage(playing).pixelColor(onScreen(8, 17)), QColor(Qt::white)) << "the tile";
  // This point is in the pane's own coordinates, because it has to fall outside the graphics.
  EXPECT_EQ(QImage(playing).pixelColor(c().Picture3->mapToGlobal(QPoint(2, 150))),
            QColor(Qt::black))
      << "a black bar beside the screen";

  person->dragSlider(c().SldMp3[1], 20);
  float tempo = 0;
  BASS_ChannelGetAttribute(state().PlayChannel, BASS_ATTRIB_TEMPO, &tempo);
  EXPECT_FLOAT_EQ(tempo, 20.0f);
  EXPECT_EQ(c().Lbltmp->text(), QStringLiteral("20%"));
  // At 20% faster a second of the song lasts about 0.83 s, so going from second 1 to second 4
  // takes about 2.5 s of the 6 s allowed. The screenshot has to follow at once, before the colour
  // changes again.
  ASSERT_TRUE(Person::waitFor([&] { return secondInPane() == 4; }, 6000))
      << "second " << secondInPane() << " in the pane";
  EXPECT_EQ(secondInShot(shot("04-faster")), 4);

  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled()) << "the audio stop button did not take the click";
  // Leaves the window time to repaint before the capture.
  Person::wait(200);
  const QString stopped = shot("05-stopped");
  EXPECT_EQ(secondInShot(stopped), -1) << "the graphics go at stop";
  EXPECT_EQ(QImage(stopped).pixelColor(onScreen(150, 108)), c().Picture3->backgroundColor());
}

}  // namespace
}  // namespace quorvel::testing
