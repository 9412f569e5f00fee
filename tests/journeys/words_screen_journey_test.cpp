// A singer with a second screen: the Karaoke button fills the screen the main window is not
// on, Escape and F11 leave it; the screen chosen in Opzioni is the one it fills next, kept
// in the options file; the level window stays with the main window, clear of the words.
// Leaves build/artifacts/journeys/screens-*.png.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "appdata/options_file.h"
#include "person_fixture.h"
#include "platform/ui/picture_box.h"
#include "window/context/forms/level_window.h"
#include "window/effects/metering.h"
#include "window/lyrics/lyrics_outputs.h"

namespace quorvel::testing {
namespace {

class WordsScreenJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    if (QGuiApplication::screens().size() < 2)
      GTEST_SKIP() << "no second screen could be made on this X server";
    ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  }
  static void shot(const char* name) { Person::screenshot(QStringLiteral("screens-") + name); }

  frmWordsFullScreen& words() { return app->lyricsOutputs().words.form(); }
  bool fills(QScreen* s) {
    return Person::waitFor(
        [&] {
          return words().isVisible() && words().windowHandle()->isExposed() &&
                 words().frameGeometry() == s->geometry();
        },
        3000);
  }
  QString where() {
    const QRect g = words().frameGeometry();
    return QStringLiteral("%1 x %2 at %3,%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
  }

  // "Opzioni", "Schermo Finestra Karaoke" and the screen, as a person picks them.
  void chooseScreen(QScreen* screen) {
    QMenu* sub = c().mnutil->findChild<QMenu*>(QStringLiteral("MnuWordsScreen"));
    ASSERT_NE(sub, nullptr) << "no choice of screen in Opzioni";
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(
        bar->mapTo(&app->window(), bar->actionGeometry(c().mnutil->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return c().mnutil->isVisible(); }, 3000)) << "no menu";
    Person(c().mnutil).clickAt(c().mnutil->actionGeometry(sub->menuAction()).center());
    ASSERT_TRUE(Person::waitFor([&] { return sub->isVisible(); }, 3000)) << "no submenu";
    QAction* item = nullptr;
    for (QAction* a : sub->actions())
      if (a->data().toString() == screen->name()) item = a;
    ASSERT_NE(item, nullptr) << "no item for " << screen->name().toStdString();
    shot("03-screen-menu");
    Person(sub).clickAt(sub->actionGeometry(item).center());
    Person::wait(50);
  }
};

TEST_F(WordsScreenJourney, TheKaraokeButtonFillsTheSecondScreenOrTheOneChosen) {
  QScreen* mainScreen = app->window().screen();
  QScreen* other = nullptr;
  for (QScreen* s : QGuiApplication::screens())
    if (s != mainScreen) other = s;
  ASSERT_NE(other, nullptr);
  const QString midi = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  loadWithScriptedDialog(midi);
  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";

  // The level window stays on the main window's screen, off the lyrics.
  person->click(c().CmdMicro);
  frmLiveSpec& level = app->metering().level.form();
  ASSERT_TRUE(Person::waitFor([&] { return level.isVisible(); }, 3000)) << "no level window";
  const QRect pane(c().Picture3->mapToGlobal(QPoint(0, 0)), c().Picture3->size());
  EXPECT_FALSE(level.frameGeometry().intersects(pane));
  EXPECT_TRUE(mainScreen->geometry().contains(level.frameGeometry()));

  // Unchosen, the words go to the screen the main window is not on.
  person->click(c().CmdKara);
  EXPECT_TRUE(fills(other)) << where().toStdString() << " instead of "
                            << other->name().toStdString();
  shot("01-second-screen");
  EXPECT_TRUE(level.isVisible()) << "the level window went with the words";
  ASSERT_TRUE(Person::waitFor([&] { return words().isActiveWindow(); }, 2000));
  person->pressKey(Qt::Key_Escape);
  EXPECT_TRUE(Person::waitFor([&] { return !words().isVisible(); }, 2000))
      << "Escape left it shown";
  EXPECT_TRUE(state().MidiMode) << "Escape stopped the song";
  shot("02-left");

  // Chosen in Opzioni (a song stopped: the menus are off while one plays): the main
  // window's own screen, kept in the options file.
  person->click(c().Cmd_Stop);
  ASSERT_FALSE(state().MidiMode);
  ASSERT_NO_FATAL_FAILURE(chooseScreen(mainScreen));
  EXPECT_EQ(OptionsFile(ctx().folder.path).text(QStringLiteral("display/wordsScreen")),
            mainScreen->name());
  person->click(c().CmdKara);
  EXPECT_TRUE(fills(mainScreen)) << where().toStdString();
  shot("04-chosen-screen");
  ASSERT_TRUE(Person::waitFor([&] { return words().isActiveWindow(); }, 2000));
  person->pressKey(Qt::Key_F11);
  EXPECT_TRUE(Person::waitFor([&] { return !words().isVisible(); }, 2000)) << "F11 left it shown";
}

}  // namespace
}  // namespace quorvel::testing
