// The microphone chosen as a person chooses it on a real X server: "Opzioni" → "Configura
// Scheda Audio", the input list opened with the mouse and a source picked, OK; the recorder
// armed then listens to that source.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "appdata/options_file.h"
#include "person_fixture.h"
#include "platform/audio/devices/devices.h"
#include "platform/ui/button.h"
#include "window/record/audio_device_choice.h"

namespace quorvel::testing {
namespace {

class DevicesJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    if (std::FILE* p = ::popen("pactl load-module module-null-sink "
                               "sink_name=quorvel_journey_mic 2>/dev/null",
                               "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, p)) module_ = QString::fromLatin1(buf).trimmed();
      ::pclose(p);
    }
    if (module_.isEmpty()) GTEST_SKIP() << "no sound server to choose a device of";
    startPlayer(true);
  }
  void TearDown() override {
    PersonFixture::TearDown();
    audio::preferDevices("", "");
    if (!module_.isEmpty())
      (void)std::system(qPrintable(QStringLiteral("pactl unload-module ") + module_));
  }
  QString module_;
};

TEST_F(DevicesJourney, AnInputChosenInTheRealDialogIsTheOneTheRecorderHears) {
  const QString wanted = QStringLiteral("quorvel_journey_mic.monitor");
  QMenuBar* bar = app->window().menuBar();
  person->clickAt(
      bar->mapTo(&app->window(), bar->actionGeometry(c().mnutil->menuAction()).center()));
  ASSERT_TRUE(Person::waitFor([&] { return c().mnutil->isVisible(); }, 3000)) << "no menu";
  Person(c().mnutil).clickAt(c().mnutil->actionGeometry(c().inputmenu).center());

  QDialog* d = nullptr;
  ASSERT_TRUE(Person::waitFor(
      [&] {
        d = app->window().findChild<QDialog*>(QStringLiteral("frmAudioDevices"));
        return d && d->isVisible();
      },
      3000))
      << "no device choice";
  Person::screenshot(QStringLiteral("devices-01-dialog"));
  auto* inputs = d->findChild<QComboBox*>(QStringLiteral("cmbInputDevice"));
  ASSERT_TRUE(inputs);
  const int at = inputs->findData(wanted);
  ASSERT_GE(at, 0) << "the new source is not listed";

  // The list opened with the mouse, then walked with the keys to the source, as a person does.
  Person dialog(d);
  dialog.click(inputs);
  ASSERT_TRUE(Person::waitFor([&] { return inputs->view()->isVisible(); }, 3000));
  const int steps = at - inputs->currentIndex();
  for (int i = 0; i < std::abs(steps); ++i) dialog.pressKey(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
  dialog.pressKey(Qt::Key_Return);
  ASSERT_TRUE(Person::waitFor([&] { return !inputs->view()->isVisible(); }, 3000));
  EXPECT_EQ(inputs->currentData().toString(), wanted);
  Person::screenshot(QStringLiteral("devices-02-chosen"));
  dialog.click(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  ASSERT_TRUE(Person::waitFor([&] { return !d->isVisible(); }, 3000));

  EXPECT_EQ(state().RecInputIndex, at);
  EXPECT_EQ(OptionsFile(dir.path()).text(kInputOption), wanted);

  // The level window the armed recorder opens captures from the chosen source.
  app->window().activateWindow();
  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed);
  EXPECT_TRUE(
      Person::waitFor([&] { return audio::inputDeviceInUse() == wanted.toStdString(); }, 5000))
      << "recording from " << audio::inputDeviceInUse();
  Person::screenshot(QStringLiteral("devices-03-armed"));
}

}  // namespace
}  // namespace quorvel::testing
