// A singer stops a take and, while the program finishes it, clicks LOAD FILE, Play and the
// File menu and presses Ctrl+O: the window takes none of it. The question that follows
// still takes its click, and the take is saved as a WAV. On a real X server, null devices
// (the input sings a tone); a screenshot per step in build/artifacts/journeys/waits-*.png.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "person_fixture.h"
#include "platform/audio/engine/testing.h"
#include "wav_reader.h"

namespace quorvel::testing {
namespace {

void sing(float* st, size_t frames, void* user) {
  auto* phase = static_cast<int64_t*>(user);
  for (size_t i = 0; i < frames; ++i, ++*phase)
    st[2 * i] = st[2 * i + 1] =
        0.5f * float(std::sin(2 * M_PI * 1500.0 * double(*phase) / 44100.0));
}

QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

class TakeWaitsJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    audio::testing::useNullInput(true, 1.0, sing, &phase);
    startPlayer(true);
  }
  void TearDown() override {
    PersonFixture::TearDown();
    audio::testing::useNullInput(false);
  }
  static void shot(const char* name) {
    Person::screenshot(QStringLiteral("waits-") + QLatin1String(name));
  }
  void typeFileName(const QString& file) {
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::ControlModifier);
    person->type(file);
    person->pressKey(Qt::Key_Return);
  }
  QString tkkk(const QString& name) {
    return QDir(app->context().folder.folder("TKKK")).filePath(name);
  }
  int64_t phase = 0;
};

TEST_F(TakeWaitsJourney, InputDuringTheFinishOfATakeIsRefusedAndTheTakeIsSaved) {
  const QString song = songs.filePath("backing.wav");
  writeWav(song, 20.0);
  whenOpen<QFileDialog>([&](QFileDialog*) { typeFileName(song); });
  person->click(c().CmdCarica);
  ASSERT_TRUE(Person::waitFor([&] { return state().SongPath == song; }, 10000));
  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed) << "the Recorder button did not take the click";
  person->click(c().CmdPlw);  // the count-in runs inside the click
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the play button did not take the click";
  Person::wait(2000);
  shot("01-recording");

  // Once the finish shows its progress, the singer tries the window.
  bool tried = false, loadDialogSeen = false, menuOpened = false;
  QStringList asked;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (tried || !c().Pbregg->isVisible()) return;
    tried = true;
    poll.stop();
    shot("02-finishing");
    // A load dialog that opens all the same is noted and closed.
    Person::whenModalOpens([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                           [&](QWidget* d) {
                             loadDialogSeen = true;
                             static_cast<QDialog*>(d)->reject();
                           },
                           3000, nullptr);
    person->click(c().CmdCarica);
    person->click(c().CmdPlw);
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(
        bar->mapTo(&app->window(), bar->actionGeometry(c().MnuFile->menuAction()).center()));
    QTest::keyClick(app->window().windowHandle(), Qt::Key_O, Qt::ControlModifier);
    Person::wait(100);
    shot("03-tried");
    if (QWidget* menu = QApplication::activePopupWidget()) {
      menuOpened = true;
      menu->close();
    }
  });
  poll.start(50);
  // The question, "Fatto!" and the save dialog, each answered by clicks and typing.
  const QString saved = songs.filePath("my take.wav");
  whenOpen<QMessageBox>(
      [](QMessageBox* b) { return b->text().startsWith("Crea KPX"); },
      [&](QMessageBox* box) {
        asked << box->text();
        shot("04-question");
        whenOpen<QMessageBox>(
            [](QMessageBox* b) { return b->text() == "Fatto!"; },
            [&](QMessageBox* done) {
              asked << done->text();
              whenOpen<QFileDialog>(
                  [](QFileDialog* d) { return d->windowTitle() == "Save WAVE File As"; },
                  [&](QFileDialog*) { typeFileName(saved); });
              Person(done).click(buttonOf(done, "OK"));
            });
        Person(box).click(buttonOf(box, "No"));
      });
  person->click(c().CmdStw);
  const bool kept = Person::waitFor([&] { return QFileInfo::exists(saved); }, 30000);
  EXPECT_TRUE(kept) << "no WAV saved at " << saved.toStdString();
  Person::wait(1500);  // the save's own pause
  shot("05-saved");

  EXPECT_TRUE(tried) << "no progress was shown after Stop";
  EXPECT_FALSE(loadDialogSeen) << "LOAD FILE took a click while the take was being finished";
  EXPECT_FALSE(menuOpened) << "the File menu opened during the finish";
  EXPECT_EQ(state().SongPath.toStdString(), song.toStdString());
  EXPECT_EQ(asked.join(" | ").toStdString(), "Crea KPX(SI)  Crea Wave(NO)  | Fatto!");
  if (!kept) return;
  // The take is there, and the saved mix holds the voice over the backing.
  const WavFile voice = readWav(tkkk("vocaltrack.wav").toStdString());
  const WavFile backing = readWav(tkkk("BackingTrack.WAV").toStdString());
  const WavFile mix = readWav(saved.toStdString());
  ASSERT_TRUE(voice.opened && backing.opened && mix.opened);
  EXPECT_GT(voice.seconds(), 1.5);
  EXPECT_NEAR(mix.seconds(), std::max(voice.seconds(), backing.seconds()), 0.01);
}

}  // namespace
}  // namespace quorvel::testing
