// A singer shaping the sound on a real X server: a backing track playing, the equaliser
// switched on and off, its band sliders and the effect sliders dragged, the bands reset.
// Leaves build/artifacts/effects.png: the main window with the effects panel on.
#include <QApplication>
#include <QDir>
#include <QScreen>

#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

class EffectsJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  static void shot(const char* name) { Person::screenshot(QStringLiteral("effects-") + name); }

  // The main window as it is on the screen.
  void saveWindowPicture(const QString& file) {
    QCoreApplication::processEvents();
    const QRect r = app->window().frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file, "PNG"));
  }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(100);
    return seen;
  }

  // Drags the slider and says whether it took the value.
  bool drag(Slider* s, int value) {
    person->dragSlider(s, value);
    Person::wait(30);
    return s->value() == value;
  }
};

TEST_F(EffectsJourney, EqualiserAndEffectSlidersWhileABackingPlays) {
  const QString song = writeSyltMp3(QStringLiteral("backing.mp3"), 20.0);
  shot("01-start");
  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";
  person->click(c().CmdPlw);
  ASSERT_TRUE(Person::waitFor(
      [&] { return BASS_ChannelIsActive(state().PlayChannel) == BASS_ACTIVE_PLAYING; }, 5000))
      << "the backing is not playing";
  shot("02-playing");

  // Band sliders set before the equaliser is on take effect when it comes on.
  const struct { int band, value; } moves[] = {{0, -6}, {2, 3}, {3, 5}, {6, 8}};
  for (const auto& m : moves) EXPECT_TRUE(drag(c().SldEq[m.band], m.value)) << "band " << m.band;
  person->click(c().Chkequalizer);
  EXPECT_TRUE(state().EqOn) << "the equaliser button did not take the click";
  EXPECT_EQ(c().Chkequalizer->text(), "EQ/OFF");
  EXPECT_TRUE(c().PicEq->isVisible());
  // A backing track has no voice track: the equaliser has nothing to sit on.
  EXPECT_EQ(state().EqFx, 0u);
  EXPECT_TRUE(drag(c().SldEq[4], -4));
  shot("03-equaliser-on");
  ASSERT_NO_FATAL_FAILURE(
      saveWindowPicture(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/effects.png")));

  // The effect sliders beside it move as the singer drags them.
  if (c().Sldrev->isEnabled()) {
    EXPECT_TRUE(drag(c().Sldrev, 8));
  }
  if (c().Sldphaser[1]->isEnabled()) {
    EXPECT_TRUE(drag(c().Sldphaser[1], 6));
  }
  shot("04-effect-sliders");

  person->click(c().CmdReset);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(c().SldEq[b]->value(), 0) << "band " << b;
  EXPECT_TRUE(state().EqOn) << "reset leaves the equaliser on";
  shot("05-reset");

  person->click(c().Chkequalizer);
  EXPECT_FALSE(state().EqOn);
  EXPECT_EQ(c().Chkequalizer->text(), "EQ/ON");
  EXPECT_FALSE(c().PicEq->isVisible());
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING)
      << "the song stopped under the effects";
  shot("06-equaliser-off");

  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled());
}

}  // namespace
}  // namespace quorvel::testing
