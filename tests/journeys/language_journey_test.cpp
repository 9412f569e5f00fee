// The window in English on a real X server, started as `quorvel --lang en`: the captions and
// tooltips a person reads, a message box, the load dialog and a playing song's tempo in
// English; then Options → Language → "Original" turns every text back as written at once.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "appdata/options_file.h"
#include "person_fixture.h"
#include "platform/ui/label.h"
#include "shell/app_main.h"
#include "shell/language_option.h"

namespace quorvel::testing {
namespace {

// What a screen reader, and so a person, is told a control says.
QString accessibleName(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  return a ? a->text(QAccessible::Name) : QString();
}
QString accessibleTip(QObject* o) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
  return a ? a->text(QAccessible::Description) : QString();
}

class LanguageJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    // As main() takes the command line.
    const PlayerOptions opts = parsePlayerOptions({QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(opts.error.isEmpty()) << opts.error.toStdString();
    ASSERT_TRUE(opts.language.has_value());
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    useDialogs = &qtDialogs;
    usePause = &qtPause;
    make();
    app->language().useForThisRun(*opts.language);
    ASSERT_TRUE(app->start()) << "start-up ended the program";
    qtDialogs.setParent(&app->window());
    app->window().activateWindow();
    person = std::make_unique<Person>(&app->window());
    ASSERT_TRUE(
        Person::waitFor([this] { return app->window().windowHandle()->isExposed(); }, 5000));
  }
  void focusMainWindow() {
    app->window().activateWindow();
    Person::waitFor([&] { return QApplication::activeWindow() == &app->window(); }, 2000);
  }
  // Opens `menu` from the menu bar as a person does, and clicks `entry` in `in` (the menu or
  // one of its submenus, opened by clicking its own entry first).
  void clickMenu(QMenu* menu, QAction* entry, QMenu* in) {
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(bar->mapTo(&app->window(), bar->actionGeometry(menu->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return menu->isVisible(); }, 3000))
        << "the menu did not open";
    if (in != menu) {
      Person(menu).clickAt(menu->actionGeometry(in->menuAction()).center());
      ASSERT_TRUE(Person::waitFor([&] { return in->isVisible(); }, 3000)) << "no submenu";
    }
    Person::screenshot(QStringLiteral("language-menu-") + menu->objectName());
    Person(in).clickAt(in->actionGeometry(entry).center());
    ASSERT_TRUE(Person::waitFor([&] { return !menu->isVisible(); }, 3000));
  }
};

TEST_F(LanguageJourney, StartedInEnglishThenBackToTheTextsAsWritten) {
  Controls& c = controls();
  EXPECT_EQ(accessibleName(c.CmdCarica), QStringLiteral("LOAD SONG"));
  EXPECT_EQ(accessibleTip(c.CmdCarica), QStringLiteral("Load a MIDI, MP3 or KPX song (Ctrl+O)"));
  EXPECT_EQ(accessibleName(c.CmdMidi), QStringLiteral("SAVE SETTINGS"));
  EXPECT_EQ(accessibleTip(c.Cmd_play), QStringLiteral("Play the MIDI song (Space)"));
  EXPECT_EQ(accessibleTip(c.Cmd_Stop), QStringLiteral("Stop the MIDI song (Esc)"));
  EXPECT_EQ(accessibleTip(c.CmdPrint), QStringLiteral("Print the lyrics (Ctrl+P)"));
  EXPECT_EQ(accessibleTip(c.CmdKara), QStringLiteral("Words window on a screen of its own (F11)"));
  EXPECT_EQ(accessibleName(c.Label15), QStringLiteral("Key"));
  EXPECT_EQ(c.mnutil->title(), QStringLiteral("Options"));
  Person::screenshot(QStringLiteral("language-en-window"));

  // Ctrl+P with nothing loaded: the box a person reads, in English.
  QString boxText, boxTitle;
  whenOpen<QMessageBox>([&](QMessageBox* box) {
    boxText = box->text();
    boxTitle = box->windowTitle();
    Person::screenshot(QStringLiteral("language-en-message"));
    box->button(QMessageBox::Ok)->click();
  });
  person->pressKey(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(Person::waitFor([&] { return !boxText.isEmpty(); }, 5000)) << "no message";
  EXPECT_EQ(boxText, QStringLiteral("This song has no lyrics"));
  EXPECT_EQ(boxTitle, QStringLiteral("Printer"));
  focusMainWindow();

  // File → "Load Song...  Ctrl+O", the load dialog, and a MIDI song played with Space: its
  // badge and tempo in English.
  const QString midi = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  QAction* openEntry = c.MnuFile->findChild<QAction*>(QStringLiteral("mnuKeyOpen"));
  ASSERT_NE(openEntry, nullptr);
  EXPECT_EQ(openEntry->text(), QStringLiteral("&Load Song...\tCtrl+O"));
  QString dialogTitle;
  whenOpen<QFileDialog>([&](QFileDialog* d) {
    dialogTitle = d->windowTitle();
    person->type(midi);
    person->pressKey(Qt::Key_Return);
  });
  ASSERT_NO_FATAL_FAILURE(clickMenu(c.MnuFile, openEntry, c.MnuFile));
  ASSERT_TRUE(Person::waitFor([&] { return state().SongPath == midi; }, 10000)) << "not loaded";
  EXPECT_EQ(dialogTitle, QStringLiteral("Load a Song"));
  focusMainWindow();
  EXPECT_EQ(accessibleName(c.LblMidi), QStringLiteral("MIDI SONG"));
  person->pressKey(Qt::Key_Space);
  ASSERT_TRUE(
      Person::waitFor([&] { return c.lblBPM->text().startsWith(QLatin1String("BPM: 1")); }, 5000))
      << c.lblBPM->text().toStdString();
  Person::screenshot(QStringLiteral("language-en-playing"));
  person->pressKey(Qt::Key_Escape);
  ASSERT_TRUE(Person::waitFor([&] { return c.CmdCarica->isEnabled(); }, 5000));

  // Options → Language → "Original (as written)": every text back at once, and kept.
  QMenu* languages = c.mnutil->findChild<QMenu*>(QStringLiteral("mnuLanguage"));
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(languages->title(), QStringLiteral("Language"));
  QAction* original = languages->findChild<QAction*>(QStringLiteral("mnuLanguageOriginal"));
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->text(), QStringLiteral("Original (as written)"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(c.mnutil, original, languages));
  EXPECT_EQ(accessibleName(c.CmdCarica), QStringLiteral("LOAD FILE"));
  EXPECT_EQ(accessibleTip(c.CmdCarica), QStringLiteral("Load Midi/Mp3/KPX"));
  EXPECT_EQ(accessibleName(c.LblMidi), QStringLiteral("MIDIFILE"));
  EXPECT_EQ(accessibleTip(c.Cmd_Stop), QStringLiteral("Midi"));
  EXPECT_TRUE(c.CmdPrint->toolTip().isEmpty());
  EXPECT_TRUE(c.lblBPM->text().startsWith(QLatin1String("Bpm: ")))
      << c.lblBPM->text().toStdString();
  EXPECT_EQ(c.mnutil->title(), QStringLiteral("Opzioni"));
  EXPECT_EQ(OptionsFile(dir.path()).text(kLanguageOptionKey), QStringLiteral("original"));
  Person::screenshot(QStringLiteral("language-original-window"));
}

}  // namespace
}  // namespace quorvel::testing
