// The keys of a desktop player on a real X server: Ctrl+O loads through the real dialog,
// Space plays, pauses and goes on, Esc stops, Ctrl+P prints; none of them touches a take,
// and Space typed into a text box is text.
#include <QApplication>
#include <QLineEdit>

#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace quorvel::testing {
namespace {

class KeyboardJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }
  void shot(const char* name) { Person::screenshot(QStringLiteral("keys-") + name); }

  void focusMainWindow() {
    app->window().activateWindow();
    Person::waitFor([&] { return QApplication::activeWindow() == &app->window(); }, 2000);
  }
  bool loadWithCtrlO(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->pressKey(Qt::Key_O, Qt::ControlModifier);
    Person::waitFor([&] { return state().SongPath == file; }, 5000);
    focusMainWindow();  // what a window manager does when the dialog goes
    return seen;
  }
  DWORD activity() {
    const DWORD ch = state().PlayChannel;
    return ch ? BASS_ChannelIsActive(ch) : BASS_ACTIVE_STOPPED;
  }
  double position() {
    const DWORD ch = state().PlayChannel;
    return ch ? BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE)) : 0;
  }
};

TEST_F(KeyboardJourney, CtrlOSpaceEscAndCtrlPAsOnADesktopPlayer) {
  const QString midi = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  ASSERT_TRUE(loadWithCtrlO(midi)) << "Ctrl+O opened no load dialog";
  ASSERT_EQ(state().SongPath, midi);
  shot("01-loaded");

  person->pressKey(Qt::Key_Space);
  ASSERT_TRUE(Person::waitFor([&] { return activity() == BASS_ACTIVE_PLAYING; }, 3000))
      << "Space did not play; MidiMode " << state().MidiMode << " play visible "
      << c().Cmd_play->isVisible() << " enabled " << c().Cmd_play->isEnabled() << " focus "
      << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                      : "none")
      << " active " << (QApplication::activeWindow() == &app->window());
  EXPECT_TRUE(state().MidiMode);
  ASSERT_TRUE(Person::waitFor([&] { return position() > 0.5; }, 5000));

  person->pressKey(Qt::Key_Space);
  EXPECT_TRUE(Person::waitFor([&] { return state().Paused; }, 2000)) << "Space did not pause";
  Person::wait(300);  // what was rendered ahead is heard out
  const double pausedAt = position();
  Person::wait(600);
  EXPECT_NEAR(position(), pausedAt, 0.01) << "the song went on while paused";
  shot("02-paused");

  person->pressKey(Qt::Key_Space);
  EXPECT_TRUE(Person::waitFor([&] { return !state().Paused && position() > pausedAt + 0.3; }, 5000))
      << "Space did not go on from the pause";

  person->pressKey(Qt::Key_Escape);
  EXPECT_TRUE(Person::waitFor([&] { return !state().MidiMode; }, 3000)) << "Esc did not stop";
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  shot("03-stopped");

  // An MP3 backing: the same keys press its own buttons.
  const QString mp3 = writeSyltMp3(QStringLiteral("backing.mp3"), 8.0);
  ASSERT_TRUE(loadWithCtrlO(mp3));
  person->pressKey(Qt::Key_Space);
  ASSERT_TRUE(Person::waitFor([&] { return activity() == BASS_ACTIVE_PLAYING; }, 3000))
      << "Space did not play the backing";
  person->pressKey(Qt::Key_Escape);
  EXPECT_TRUE(Person::waitFor([&] { return activity() != BASS_ACTIVE_PLAYING; }, 3000))
      << "Esc did not stop the backing";
  shot("04-mp3-stopped");

  // Ctrl+P: the print step comes (a dialog or its message), as the button gives it.
  bool printAsked = false;
  Person::whenDialogOpens([&](QWidget*) {
    printAsked = true;
    shot("05-print");
    person->pressKey(Qt::Key_Escape);
  });
  person->pressKey(Qt::Key_P, Qt::ControlModifier);
  Person::waitFor([&] { return printAsked; }, 5000);
  EXPECT_TRUE(printAsked) << "Ctrl+P did not print";
  focusMainWindow();

  // Space in a text box is a space, and plays nothing.
  person->click(c().Title);
  c().Title->clear();
  person->type(QStringLiteral("a b"));
  EXPECT_EQ(c().Title->text(), QStringLiteral("a b"));
  EXPECT_NE(activity(), BASS_ACTIVE_PLAYING);
  EXPECT_FALSE(state().MidiMode);
}

TEST_F(KeyboardJourney, NoKeyStartsOrStopsATake) {
  const QString midi = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(10.0));
  ASSERT_TRUE(loadWithCtrlO(midi));
  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed) << "the recorder did not arm";
  focusMainWindow();  // the level window took it
  ASSERT_EQ(QApplication::activeWindow(), &app->window());
  person->pressKey(Qt::Key_Space);
  Person::wait(500);
  EXPECT_FALSE(state().MidiMode) << "Space started the take";
  EXPECT_NE(activity(), BASS_ACTIVE_PLAYING);
  person->pressKey(Qt::Key_Escape);
  Person::wait(200);
  EXPECT_TRUE(state().RecordArmed) << "Esc touched the armed take";
  shot("06-armed");
}

}  // namespace
}  // namespace quorvel::testing
