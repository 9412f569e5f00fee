// "Configura Scheda Audio" as a person uses it: the dialog lists the sound server's devices,
// the input chosen there is what the recorder uses and what the next start takes, and a
// device that is not there at start-up is said and the default used.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <cstdio>
#include <cstdlib>

#include "appdata/options_file.h"
#include "platform/audio/devices/devices.h"
#include "platform/audio/quorvel_audio.h"
#include "window/record/audio_device_choice.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

class AudioDeviceDialog : public WindowFixture {
 protected:
  // A second sink of the sound server, so its monitor is a second input to choose.
  void addSink() {
    if (std::FILE* p = ::popen("pactl load-module module-null-sink "
                               "sink_name=quorvel_dialog_test 2>/dev/null",
                               "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, p)) module_ = QString::fromLatin1(buf).trimmed();
      ::pclose(p);
    }
  }
  void TearDown() override {
    WindowFixture::TearDown();
    audio::preferDevices("", "");
    if (!module_.isEmpty())
      (void)std::system(qPrintable(QStringLiteral("pactl unload-module ") + module_));
  }
  QString module_;
  QDialog* openDialog() {
    controls().inputmenu->trigger();
    auto* d = app->window().findChild<QDialog*>(QStringLiteral("frmAudioDevices"));
    EXPECT_TRUE(d && d->isVisible()) << "Configura Scheda Audio showed no device choice";
    return d;
  }
  bool asked(const QString& start) {
    for (const auto& m : dialogs.messages())
      if (m.text.startsWith(start)) return true;
    return false;
  }
};

TEST_F(AudioDeviceDialog, TheInputChosenIsRecordedFromAndKeptForTheNextStart) {
  addSink();
  ASSERT_NO_FATAL_FAILURE(start());
  QDialog* d = openDialog();
  ASSERT_TRUE(d);
  auto* inputs = d->findChild<QComboBox*>(QStringLiteral("cmbInputDevice"));
  auto* outputs = d->findChild<QComboBox*>(QStringLiteral("cmbOutputDevice"));
  ASSERT_TRUE(inputs && outputs);
  EXPECT_EQ(outputs->itemText(0), QStringLiteral("Predefinito del sistema"));
  EXPECT_FALSE(asked(QStringLiteral("Funzione Disponibile solo per XP")));
  if (inputs->count() < 2) GTEST_SKIP() << "one input only: nothing to choose between";
  const int pick = inputs->count() - 1 == state().RecInputIndex ? 0 : inputs->count() - 1;
  inputs->setCurrentIndex(pick);
  const QString id = inputs->currentData().toString();
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

  EXPECT_EQ(state().RecInputIndex, pick);
  EXPECT_EQ(controls().cmbInput->currentIndex(), pick);
  for (int i = 0; i < inputs->count(); ++i)
    EXPECT_EQ((BASS_RecordGetInput(i, nullptr) & BASS_INPUT_OFF) == 0, i == pick) << i;
  EXPECT_EQ(OptionsFile(dir.path()).text(kInputOption), id);

  // The next start opens the same input.
  app.reset();
  audio::preferDevices("", "");
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(state().RecInputIndex, pick);
}

TEST_F(AudioDeviceDialog, ADeviceGoneSinceTheLastRunIsSaidAndTheDefaultUsed) {
  QString why;
  ASSERT_TRUE(OptionsFile(dir.path()).setText(kOutputOption, "quorvel_gone_sink", &why))
      << qPrintable(why);
  ASSERT_TRUE(OptionsFile(dir.path()).setText(kInputOption, "quorvel_gone_source", &why))
      << qPrintable(why);
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(asked(QStringLiteral("Il dispositivo di uscita \"quorvel_gone_sink\"")));
  EXPECT_TRUE(asked(QStringLiteral("Il dispositivo di ingresso \"quorvel_gone_source\"")));
  EXPECT_EQ(audio::chosenOutputDevice(), "");
  EXPECT_EQ(audio::chosenInputDevice(), "");
  // The file keeps them: the device may come back for the next run.
  EXPECT_EQ(OptionsFile(dir.path()).text(kOutputOption), QStringLiteral("quorvel_gone_sink"));
}

}  // namespace
}  // namespace quorvel::testing
