// Every control a person can see and use is the one under the mouse at its place, and Tab
// reaches it, in every state a song kind leaves the window in. Input goes to the window at
// positions, so a covered button shows up as a failure here.
#include <QApplication>
#include <QFile>
#include <QTest>

#include "package_files.h"
#include "person_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

class HitTest : public PersonFixture {
 protected:
  void SetUp() override { startPlayer(false); }

  void expectEveryControlReachable(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(coveredControls(&app->window()).join(u", ").toStdString(), "");
    EXPECT_EQ(unreachableByTab(&app->window(), *person).join(u", ").toStdString(), "");
  }
};

TEST_F(HitTest, EveryVisibleControlIsTheOneUnderTheMouseForEverySongKind) {
  expectEveryControlReachable("no song");

  const QString midi = writeFile(QStringLiteral("short.mid"), shortKaraoke(2.0));
  loadWithScriptedDialog(midi);
  ASSERT_TRUE(c().Cmd_play->isEnabled());
  expectEveryControlReachable("MIDI song loaded");

  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  expectEveryControlReachable("MIDI song playing");
  // The level window, opened while a song plays, stands over none of the window's controls
  // but, when the screen has no room beside the window, the song's Key box.
  person->click(c().CmdMicro);
  QWidget* level = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmLiveSpec") && w->isVisible()) level = w;
  ASSERT_NE(level, nullptr) << "the microphone button did not open the level window";
  QStringList underLevel = coveredControls(&app->window());
  underLevel.removeAll(QStringLiteral("GENERE (under the window frmLiveSpec)"));
  EXPECT_EQ(underLevel.join(u", ").toStdString(), "") << "with the level window open";
  level->close();
  // The words window fills the screen, main window and all, until Escape.
  person->click(c().CmdKara);
  EXPECT_TRUE(coveredControls(&app->window())
                  .contains(QStringLiteral("Cmd_Stop (under the window frmWordsFullScreen)")));
  person->pressKey(Qt::Key_Escape);
  EXPECT_EQ(coveredControls(&app->window()).join(u", ").toStdString(), "")
      << "after the words window";
  app->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
  person->click(c().Cmd_Stop);
  EXPECT_FALSE(state().MidiMode) << "the stop button did not take the click";
  expectEveryControlReachable("MIDI song stopped");

  const QString mp3 = writeSyltMp3(QStringLiteral("backing.mp3"), 2.0);
  loadWithScriptedDialog(mp3);
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  expectEveryControlReachable("MP3 loaded");
  EXPECT_TRUE(c().Lbltmp->isVisible()) << "the audio tempo readout went with the MIDI layout";
  EXPECT_TRUE(c().LblTone->isVisible());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  expectEveryControlReachable("MP3 playing");
  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  expectEveryControlReachable("MP3 stopped");

  // And back: the MIDI transport comes to the front again.
  loadWithScriptedDialog(midi);
  person->click(c().Cmd_play);
  EXPECT_TRUE(state().MidiMode);
  expectEveryControlReachable("MIDI song after an MP3");
  person->click(c().Cmd_Stop);

  // A song package: its key and tempo sliders, the track sliders and mute boxes, the facts.
  const QString kpx = songs.filePath(QStringLiteral("Canzone.KPX"));
  QFile backing(mp3);
  ASSERT_TRUE(backing.open(QIODevice::ReadOnly));
  const QByteArray audio = backing.readAll();
  ASSERT_TRUE(makePackage(kpx, {{"BackingTrack.MP3", audio},
                                {"vocaltrack.MP3", audio},
                                {"ZZZZ.MP3", audio},
                                {"Canzone.txt", "Canzone\r\nIo\r\n\r\n\r\n\r\n\r\n\r\n\r\n"}}));
  loadWithScriptedDialog(kpx);
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  ASSERT_EQ(state().Tracks.TrackCount, 3);
  expectEveryControlReachable("package loaded");
  EXPECT_TRUE(c().Hstempo->isVisible());
  EXPECT_TRUE(c().HscrollTempo->isVisible());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  expectEveryControlReachable("package playing");
  EXPECT_TRUE(c().KPXTitle->isVisible());
  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  expectEveryControlReachable("package stopped");
}

// The check itself: two enabled buttons in one place are caught.
TEST_F(HitTest, ACoveredButtonIsReported) {
  ui::Button* over = c().CmdPlw;
  over->setEnabled(true);
  over->show();
  over->raise();
  c().Cmd_play->setEnabled(true);
  c().Cmd_play->show();
  EXPECT_TRUE(coveredControls(&app->window()).contains(QStringLiteral("Cmd_play (under CmdPlw)")));
}

}  // namespace
}  // namespace quorvel::testing
