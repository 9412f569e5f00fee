// A singer makes a package on a real X server: "Crea KPX File" from the Convert menu, the
// facts typed into its fields, SalvaTag and CreaKPX clicked, the name typed into the save
// dialog, the success message answered, and the new package loaded through LOAD FILE.
// Screenshots in build/artifacts/journeys/builder-*.png.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "package/package_facts.h"
#include "package/package_reader.h"
#include "person_fixture.h"
#include "platform/ui/label.h"
#include "window/context/forms/form1.h"
#include "window/package/form1_builder.h"

namespace quorvel::testing {
namespace {

class BuilderJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  static void shot(const char* name) {
    Person::screenshot(QStringLiteral("builder-") + QLatin1String(name));
  }

  // "LOAD FILE", the name typed into the dialog and Enter.
  bool loadThroughTheDialog(const QString& file, const char* name) {
    bool seen = false;
    whenOpen<QFileDialog>([&](QFileDialog*) {
      seen = true;
      person->type(file);
      shot(name);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(200);
    return seen;
  }

  // Clicks a field of the builder and types into it, as a person does.
  static void fillIn(Person& at, QLineEdit* field, const QString& text) {
    at.click(field);
    Person::waitFor([field] { return field->hasFocus(); }, 2000);
    at.type(text);
  }
};

TEST_F(BuilderJourney, ABackingMadeIntoAPackageAndLoadedBack) {
  const QString backing = writeSyltMp3(QStringLiteral("backing.mp3"), 4.0);
  ASSERT_TRUE(loadThroughTheDialog(backing, "01-load-backing"));
  ASSERT_EQ(state().SongPath, backing);
  // The menus wait while a song is being prepared: played and stopped, they are back.
  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  Person::wait(800);
  person->click(c().CmdStw);
  ASSERT_TRUE(Person::waitFor([&] { return c().cvmenu->isEnabled(); }, 3000));
  shot("02-backing-played");

  const QString chosen = songs.filePath(QStringLiteral("Canzone"));  // no extension typed
  const QString package = chosen + QStringLiteral(".KPX");
  QStringList facts, messages;
  bool builderSeen = false, saveSeen = false;
  whenOpen<Form1>([&](Form1* f) {
    builderSeen = true;
    Person at(f);
    shot("04-builder-open");
    fillIn(at, f->TxtTitle, QStringLiteral("Canzone"));
    fillIn(at, f->TxtArt, QStringLiteral("Mario Rossi"));
    fillIn(at, f->TxtEditore, QStringLiteral("Rossi, Bianchi"));
    fillIn(at, f->TxtDisco, QStringLiteral("EMI"));
    fillIn(at, f->TxtTono, QStringLiteral("Do"));
    for (QLineEdit* e : {f->TxtTitle, f->TxtArt, f->TxtEditore, f->TxtDisco, f->TxtTono})
      facts << e->text();
    shot("05-facts-typed");
    at.click(f->CmdSalva);
    Person::wait(100);
    EXPECT_TRUE(f->Command5->isEnabled()) << "SalvaTag did not take the click";
    whenOpen<QFileDialog>([&](QFileDialog*) {
      saveSeen = true;
      QWindow* w = QGuiApplication::focusWindow();
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);  // over the offered name
      person->type(chosen);
      shot("06-save-dialog");
      whenOpen<QMessageBox>([&](QMessageBox* box) {
        messages << box->windowTitle() << box->text();
        shot("07-created");
        person->pressKey(Qt::Key_Return);
      });
      person->pressKey(Qt::Key_Return);
    });
    at.click(f->Command5);
  });
  // The menu as a person opens it: "Convert" on the bar, then the entry in its list.
  QMenuBar* bar = app->window().menuBar();
  person->clickAt(
      bar->mapTo(&app->window(), bar->actionGeometry(c().cvmenu->menuAction()).center()));
  ASSERT_TRUE(Person::waitFor([&] { return c().cvmenu->isVisible(); }, 3000))
      << "the Convert menu did not open";
  QAction* entry = app->packageBuilder().menuEntry();
  ASSERT_NE(entry, nullptr);
  shot("03-convert-menu");
  Person(c().cvmenu).clickAt(c().cvmenu->actionGeometry(entry).center());
  ASSERT_TRUE(Person::waitFor([&] { return builderSeen && !app->packageBuilder().form(); }, 30000))
      << "the builder did not come and go";
  EXPECT_TRUE(saveSeen) << "CreaKPX opened no save dialog";
  EXPECT_EQ(facts, (QStringList{"Canzone", "Mario Rossi", "Rossi, Bianchi", "EMI", "Do"}));
  EXPECT_EQ(messages, (QStringList{"KPX Creato!", "KPX CREATO CON SUCCESSO!"}));
  ASSERT_TRUE(QFileInfo::exists(package)) << "no package at " << package.toStdString();

  // What the player's reader finds in it: the backing as its track, the facts typed.
  QTemporaryDir look;
  const package::PackageTracks t = package::Decrypt(package, look.path());
  ASSERT_TRUE(t.extracted) << t.error.toStdString();
  EXPECT_EQ(t.names, QStringList{"ZZZZ.MP3"});
  const std::optional<package::PackageFacts> back = package::readFacts(look.path(), package);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Authors, QStringLiteral("Rossi, Bianchi"));

  ASSERT_TRUE(loadThroughTheDialog(package, "08-load-package"));
  ASSERT_EQ(state().SongPath, package);
  Person::wait(300);
  shot("09-package-loaded");
  if (dynamic_cast<NullPackageSide*>(&ctx().subsystems.package()))
    GTEST_SKIP() << "the player has no package side yet: the facts it shows are not checked";
  // Played, the package shows the facts typed into the builder.
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  person->click(c().CmdPlw);
  EXPECT_TRUE(Person::waitFor(
      [&] { return c().KPXTitle->text() == QString(9, u' ') + QStringLiteral("Canzone"); }, 5000))
      << c().KPXTitle->text().toStdString();
  EXPECT_EQ(c().KPXEditore->text(), QString(13, u' ') + QStringLiteral("Rossi, Bianchi"));
  EXPECT_EQ(state().Tracks.TrackCount, 1);
  shot("10-package-playing");
  person->click(c().CmdStw);
}

}  // namespace
}  // namespace quorvel::testing
