// Opzioni → "Language": kept in quorvel.ini and applied to the whole window at once; the
// next start speaks it; --lang chooses for one run and leaves the file alone.
#include "shell/language_option.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "appdata/options_file.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/translation.h"
#include "qt_app.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// The tests look at a choice from two sides: the texts and menu marks of the running window, and
// the value in the options file. The fixture's folder outlives app.reset(), which lets a second
// start find what the first one saved.
class LanguageOptionTest : public WindowFixture {
 protected:
  void SetUp() override { qtApp(); }
  // Looks the action up by object name on each call, so it belongs to the window now running, also
  // after app.reset() and a new start.
  QAction* entry(const char* name) {
    auto* a = controls().mnutil->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  // Builds a new OptionsFile each time, so the answer comes from the folder and not from an object
  // the window holds.
  QString saved() { return OptionsFile(dir.path()).text(kLanguageOptionKey); }
};

TEST_F(LanguageOptionTest, ChosenInOpzioniAppliedAtOnceKeptAndSpokenAtTheNextStart) {
  // A fatal failure inside start() would leave only start(); the wrapper ends the test as well,
  // before the controls are used.
  ASSERT_NO_FATAL_FAILURE(start());
  Controls& c = controls();
  EXPECT_EQ(c.CmdCarica->text(), QStringLiteral("LOAD FILE")) << "Original by default";
  EXPECT_TRUE(entry("mnuLanguageOriginal")->isChecked());
  EXPECT_TRUE(c.CmdPrint->toolTip().isEmpty());

  entry("mnuLanguageEnglish")->trigger();
  EXPECT_EQ(saved(), QStringLiteral("en"));
  EXPECT_TRUE(entry("mnuLanguageEnglish")->isChecked());
  EXPECT_EQ(c.CmdCarica->text(), QStringLiteral("LOAD SONG"));
  EXPECT_EQ(c.CmdCarica->toolTip(), QStringLiteral("Load a MIDI, MP3 or KPX song (Ctrl+O)"));
  EXPECT_EQ(c.Cmd_Stop->toolTip(), QStringLiteral("Stop the MIDI song (Esc)"));
  EXPECT_EQ(c.CmdPrint->toolTip(), QStringLiteral("Print the lyrics (Ctrl+P)"));
  EXPECT_EQ(c.CmdPause->toolTip(), QStringLiteral("Pause and go on (Space)"));
  EXPECT_EQ(c.CmdKara->toolTip(), QStringLiteral("Words window on a screen of its own (F11)"));
  EXPECT_EQ(c.mnutil->title(), QStringLiteral("Options"));
  EXPECT_EQ(c.SaveC->text(), QStringLiteral("Save Settings"));
  // Both entries are found again after the switch back to Original, where they are only hidden. Qt
  // shows what follows the tab in a menu text in the shortcut column.
  auto* openEntry = c.MnuFile->findChild<QAction*>(QStringLiteral("mnuKeyOpen"));
  auto* printEntry = c.MnuFile->findChild<QAction*>(QStringLiteral("mnuKeyPrint"));
  ASSERT_TRUE(openEntry && printEntry);
  EXPECT_TRUE(openEntry->isVisible());
  EXPECT_EQ(openEntry->text(), QStringLiteral("&Load Song...\tCtrl+O"));
  EXPECT_EQ(printEntry->text(), QStringLiteral("&Print Lyrics...\tCtrl+P"));

  // The next start in the same folder speaks English from the first message on.
  app.reset();
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(controls().CmdCarica->text(), QStringLiteral("LOAD SONG"));
  // Messages are looked up by their Original wording, which serves as the key.
  EXPECT_EQ(ui::translated(QStringLiteral("PREMI STOP")), QStringLiteral("PRESS STOP first"));

  entry("mnuLanguageOriginal")->trigger();
  EXPECT_EQ(saved(), QStringLiteral("original"));
  // The earlier reference was taken before app.reset(), so the controls are fetched anew.
  Controls& o = controls();
  EXPECT_EQ(o.CmdCarica->text(), QStringLiteral("LOAD FILE"));
  EXPECT_EQ(o.CmdCarica->toolTip(), QStringLiteral("Load Midi/Mp3/KPX"));
  EXPECT_EQ(o.Cmd_Stop->toolTip(), QStringLiteral("Midi"));
  EXPECT_EQ(o.Chkequalizer->toolTip(), QStringLiteral("EqEffects  On/Off"));
  EXPECT_EQ(o.LblKPX->text(), QStringLiteral("KPX  FILE"));
  EXPECT_TRUE(o.CmdPrint->toolTip().isEmpty());
  EXPECT_EQ(o.mnutil->title(), QStringLiteral("Opzioni"));
  for (const char* name : {"mnuKeyOpen", "mnuKeyPrint"})
    EXPECT_FALSE(o.MnuFile->findChild<QAction*>(QLatin1String(name))->isVisible()) << name;
}

TEST_F(LanguageOptionTest, TheCommandLineChoosesForOneRunOnly) {
  ASSERT_TRUE(OptionsFile(dir.path()).setText(kLanguageOptionKey, QStringLiteral("en"), nullptr));
  make();
  // Set between make() and start(), so the choice is known before the window is started.
  app->language().useForThisRun(ui::Language::Original);
  ASSERT_TRUE(app->start());
  EXPECT_EQ(controls().CmdCarica->text(), QStringLiteral("LOAD FILE"));
  // The mark follows the language in use, not the saved one, which is still "en" here.
  EXPECT_TRUE(entry("mnuLanguageOriginal")->isChecked());
  EXPECT_EQ(saved(), QStringLiteral("en")) << "the saved choice is left alone";

  // The second half swaps the two languages, so an override that just fell back to Original would
  // not pass. The first window is gone before the file is changed under it.
  app.reset();
  ASSERT_TRUE(
      OptionsFile(dir.path()).setText(kLanguageOptionKey, QStringLiteral("original"), nullptr));
  make();
  app->language().useForThisRun(ui::Language::English);
  ASSERT_TRUE(app->start());
  EXPECT_EQ(controls().CmdCarica->text(), QStringLiteral("LOAD SONG"));
  EXPECT_EQ(saved(), QStringLiteral("original"));
}

}  // namespace
}  // namespace quorvel::testing
