// "Opzioni" → "Score" as a person uses it: switched on, a karaoke song played with the
// output heard back on the input as the voice, the strip over the lyrics while it plays,
// the score at its end, and the window as before a few seconds later.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>

#include "appdata/options_file.h"
#include "person_fixture.h"
#include "platform/ui/picture_box.h"
#include "score_song.h"
#include "window/score/score_session.h"

namespace quorvel::testing {
namespace {

class ScoreJourney : public PersonFixture {
 protected:
  void SetUp() override { setenv("QUORVEL_AUDIO_LOOPBACK", "30", 1); }
  void TearDown() override {
    PersonFixture::TearDown();
    unsetenv("QUORVEL_AUDIO_LOOPBACK");
  }
};

TEST_F(ScoreJourney, SwitchedOnInOpzioniTheStripFollowsTheVoiceAndTheScoreEndsTheSong) {
  ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  ScoreSession& score = app->score();
  QMenu* menu = controls().mnutil;
  QAction* entry = menu->findChild<QAction*>("mnuScore");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->isChecked()) << "off in a new options file";
  QMenuBar* bar = app->window().menuBar();
  auto clickEntry = [&] {
    person->clickAt(bar->mapTo(&app->window(), bar->actionGeometry(menu->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return menu->isVisible(); }, 3000)) << "Opzioni did not open";
    Person(menu).clickAt(menu->actionGeometry(entry).center());
    ASSERT_TRUE(Person::waitFor([&] { return !menu->isVisible(); }, 3000));
  };
  ASSERT_NO_FATAL_FAILURE(clickEntry());
  EXPECT_TRUE(entry->isChecked());
  EXPECT_EQ(OptionsFile(dir.path()).text(kScoreOptionKey), "true");

  loadWithScriptedDialog(writeFile("canta.kar", [] {
    const std::string s = madeSong();
    return std::vector<uint8_t>(s.begin(), s.end());
  }()));
  ASSERT_TRUE(Person::waitFor([&] { return c().Cmd_play->isEnabled(); }, 10000));
  person->click(c().Cmd_play);
  ScoreStrip* strip = score.paneStrip();
  ASSERT_TRUE(Person::waitFor(
      [&] {
        const StripPicture& p = score.picture();
        return strip->isVisible() && !p.notes.empty() && p.sung.size() > 40 && p.now > 5.2;
      },
      30000))
      << "the strip shows the second line's notes and the voice";
  // Over the bottom quarter of the lyrics pane.
  const QRect pane(c().Picture3->mapTo(&app->window(), QPoint(0, 0)), c().Picture3->size());
  const QRect over(strip->mapTo(&app->window(), QPoint(0, 0)), strip->size());
  EXPECT_TRUE(pane.contains(over));
  EXPECT_EQ(over.bottom(), pane.bottom());
  EXPECT_NEAR(over.height(), pane.height() / 4, 1);
  Person::screenshot("score-1-strip");

  ASSERT_TRUE(Person::waitFor([&] { return !score.picture().result.isEmpty(); }, 30000))
      << "no score at the end of the song";
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(score.picture().result.startsWith("Punteggio: "))
      << qPrintable(score.picture().result);
  EXPECT_GE(score.lastScore()["score"].toInt(), 85) << "the melody sung back to itself";
  Person::screenshot("score-2-result");
  EXPECT_TRUE(Person::waitFor([&] { return !strip->isVisible(); }, 15000))
      << "the score goes after a few seconds";

  // Off again: the next play has no strip.
  ASSERT_NO_FATAL_FAILURE(clickEntry());
  EXPECT_FALSE(entry->isChecked());
  EXPECT_EQ(OptionsFile(dir.path()).text(kScoreOptionKey), "false");
  ASSERT_TRUE(Person::waitFor([&] { return c().Cmd_play->isEnabled(); }, 10000));
  person->click(c().Cmd_play);
  Person::wait(1500);
  EXPECT_FALSE(strip->isVisible());
}

}  // namespace
}  // namespace quorvel::testing
