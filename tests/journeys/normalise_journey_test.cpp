// "Opzioni" → "Normalise loudness" as a person uses it: on in a new options file, a click
// turns it off and another on again, each kept in the options file at once.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "appdata/options_file.h"
#include "person_fixture.h"
#include "window/loudness/normalisation.h"

namespace quorvel::testing {
namespace {

class NormaliseJourney : public PersonFixture {};

TEST_F(NormaliseJourney, TheOptionClickedOffAndOnInOpzioni) {
  normaliseLoudness = true;
  ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  QMenu* menu = controls().mnutil;
  QAction* entry = menu->findChild<QAction*>("mnuNormalise");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isChecked()) << "on in a new options file";
  QMenuBar* bar = app->window().menuBar();
  for (const bool want : {false, true}) {
    SCOPED_TRACE(want ? "on again" : "off");
    person->clickAt(bar->mapTo(&app->window(), bar->actionGeometry(menu->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return menu->isVisible(); }, 3000)) << "Opzioni did not open";
    Person::screenshot(want ? "normalise-2-off" : "normalise-1-on");
    Person(menu).clickAt(menu->actionGeometry(entry).center());
    ASSERT_TRUE(Person::waitFor([&] { return !menu->isVisible(); }, 3000));
    EXPECT_EQ(entry->isChecked(), want);
    EXPECT_EQ(app->normalisation().isOn(), want);
    EXPECT_EQ(OptionsFile(dir.path()).text(kNormaliseOptionKey), want ? "true" : "false");
  }
}

}  // namespace
}  // namespace quorvel::testing
