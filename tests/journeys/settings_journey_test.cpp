// A singer keeping a song's settings on a real X server: a backing and a karaoke song each
// played and tuned, "SAVE MODIFY" pressed (the backing's "Done!" box answered with Enter),
// another song played in between, and each song's key, tempo and volumes back on the
// sliders and in the sound when it is played again. A screenshot per step in
// build/artifacts/journeys/settings-*.png.
#include <QApplication>
#include <QFileInfo>

#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

class SettingsJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  static void shot(const char* name) { Person::screenshot(QStringLiteral("settings-") + name); }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(100);
    return seen;
  }

  bool playing() { return BASS_ChannelIsActive(state().PlayChannel) == BASS_ACTIVE_PLAYING; }

  // Loads `song` and presses its play button; true once it sounds.
  bool loadAndPlay(const QString& song, QWidget* playButton) {
    if (!loadThroughTheDialog(song)) return false;
    person->click(playButton);
    return Person::waitFor([&] { return playing(); }, 8000);
  }

  // Drags the slider and says whether it took the value.
  bool drag(Slider* s, int value) {
    person->dragSlider(s, value);
    Person::wait(30);
    return s->value() == value;
  }

  QString settingsFile(const QString& song) {
    return dir.filePath(QStringLiteral("SONGCUSTOM/") + QFileInfo(song).fileName() +
                        QStringLiteral(".txt"));
  }

  float attribute(DWORD which) {
    float v = -999;
    BASS_ChannelGetAttribute(state().PlayChannel, which, &v);
    return v;
  }
};

TEST_F(SettingsJourney, EachSongsSavedSettingsComeBackWhenItIsPlayedAgain) {
  const QString backing = writeSyltMp3(QStringLiteral("backing.mp3"), 20.0);
  const QString other = writeSyltMp3(QStringLiteral("other.mp3"), 20.0);
  const QString karaoke = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(20.0));
  shot("01-start");

  // The backing, tuned and saved: "Done!" comes up and Enter closes it.
  ASSERT_TRUE(loadAndPlay(backing, c().CmdPlw)) << "the backing does not play";
  EXPECT_TRUE(drag(c().SldMp3[0], 3));
  EXPECT_TRUE(drag(c().SldMp3[1], 10));
  EXPECT_TRUE(drag(c().SldVolume, 30));
  EXPECT_TRUE(drag(c().SldEq[1], -4));
  shot("02-backing-tuned");
  bool done = false;
  Person::whenDialogOpens([&](QWidget*) {
    done = true;
    shot("03-done");
    person->pressKey(Qt::Key_Return);
  });
  person->click(c().CmdMidi);
  Person::wait(100);
  EXPECT_TRUE(done) << "no \"Done!\" after SAVE MODIFY";
  EXPECT_TRUE(QFileInfo::exists(settingsFile(backing)));
  person->click(c().CmdStw);

  // The karaoke song, tuned and saved without a word.
  ASSERT_TRUE(loadAndPlay(karaoke, c().Cmd_play)) << "the karaoke song does not play";
  EXPECT_TRUE(drag(c().Vscroll1, -2));
  EXPECT_TRUE(drag(c().SldTempo, 14));
  EXPECT_TRUE(drag(c().Sldvol, 3));
  shot("04-karaoke-tuned");
  person->click(c().CmdMidi);
  Person::wait(300);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box after saving a MIDI song";
  EXPECT_TRUE(QFileInfo::exists(settingsFile(karaoke)));
  person->click(c().Cmd_Stop);

  // Another backing in between, played as it comes and louder.
  ASSERT_TRUE(loadAndPlay(other, c().CmdPlw));
  EXPECT_EQ(c().SldMp3[0]->value(), 0) << "another song starts neutral";
  EXPECT_EQ(c().SldEq[1]->value(), 0);
  EXPECT_TRUE(drag(c().SldVolume, 80));
  shot("05-other-song");
  person->click(c().CmdStw);

  // The first backing again: its settings are back on the sliders and in the sound.
  ASSERT_TRUE(loadAndPlay(backing, c().CmdPlw));
  EXPECT_EQ(c().SldMp3[0]->value(), 3);
  EXPECT_EQ(c().SldMp3[1]->value(), 10);
  EXPECT_EQ(c().SldVolume->value(), 30);
  EXPECT_EQ(c().SldEq[1]->value(), -4);
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_TEMPO_PITCH), 3.0f);
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_TEMPO), 10.0f);
  EXPECT_FLOAT_EQ(attribute(BASS_ATTRIB_VOL), 0.7f);
  shot("06-backing-again");
  person->click(c().CmdStw);

  // And the karaoke song.
  ASSERT_TRUE(loadAndPlay(karaoke, c().Cmd_play));
  EXPECT_EQ(c().Vscroll1->value(), -2);
  EXPECT_EQ(c().SldTempo->value(), 14);
  EXPECT_EQ(c().Sldvol->value(), 3);
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(state().PlayChannel, 0, MIDI_EVENT_TRANSPOSE), 102u);
  EXPECT_FLOAT_EQ(state().MidiTempoFactor.load(), 20.0f / 16.0f);
  shot("07-karaoke-again");
  person->click(c().Cmd_Stop);
  EXPECT_TRUE(c().CmdCarica->isEnabled());
}

}  // namespace
}  // namespace quorvel::testing
