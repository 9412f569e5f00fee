// A singer plays a song package on a real X server: the package typed into the window's own
// file dialog, played with its lyrics lighting, the "Music Track" and "VOICE" sliders moved,
// the backing muted and back, a jump in the song, stop, and play to the end. The mouse goes
// to the window at screen positions; a screenshot per step in build/artifacts/journeys/.
#include <QApplication>
#include <QCheckBox>

#include "package/package_clock.h"
#include "package/package_reader.h"
#include "package_files.h"
#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"

namespace quorvel::testing {
namespace {

class PackageJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  void shot(const char* name) { Person::screenshot(QStringLiteral("package-") + name); }

  QByteArray bytesOf(const QString& name, double seconds, const SampleFn& sample) {
    const QString p = songs.filePath(name);
    writeWav(p, seconds, sample);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  // A package as the builder makes it from a take on an MP3 backing: the backing, the
  // voice, the source song with its synchronised lyrics, the LRC and the facts.
  QString writePackage(double seconds) {
    std::vector<std::pair<std::string, uint32_t>> syl;
    const char* words[] = {"/Sing ", "a ", "song ", "/of ", "six", "pence "};
    for (uint32_t i = 0; i < 6; ++i) syl.push_back({words[i], 300 + i * 400});
    const std::string source = encodeMp3(songs.path(), seconds, clickTrack(120));
    EXPECT_FALSE(source.empty()) << "lame failed";
    const QString p = songs.filePath(QStringLiteral("Sixpence.KPX"));
    EXPECT_TRUE(makePackage(
        p,
        {{"BackingTrack.MP3", bytesOf("b.wav", seconds, clickTrack(120))},
         {"vocaltrack.MP3", bytesOf("v.wav", seconds, quietTone)},
         {"ZZZZ.MP3", QByteArray::fromStdString(id3::syltTag(syl) + source)},
         {"LIRICA.LRC", "[00:00]SING A SONG\r\n[00:01]OF SIXPENCE\r\n"},
         {"Sixpence.txt", "Sixpence\r\nA Singer\r\nTrad., Anon.\r\nNone\r\nSol\r\n\r\n\r\n\r\n"}}));
    return p;
  }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      shot("02a-dialog");
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    Person::wait(100);
    return seen;
  }

  int sungPixels() {
    const QImage& pane = c().Picture3->image();
    const QColor sung = app->context().lyricsLook.SungColor;
    int n = 0;
    for (int y = 0; y < pane.height(); y += 2)
      for (int x = 0; x < pane.width(); x += 2) n += pane.pixelColor(x, y) == sung;
    return n;
  }
  int elapsedSeconds() { return c().lblM->text().toInt() * 60 + c().lblS->text().toInt(); }
  HSTREAM track(int i) { return state().Tracks.TrackStreams[size_t(i)]; }
  float volume(int i) {
    float v = -1;
    BASS_ChannelGetAttribute(track(i), BASS_ATTRIB_VOL, &v);
    return v;
  }
  double seconds(int i) {
    return BASS_ChannelBytes2Seconds(track(i), BASS_ChannelGetPosition(track(i), BASS_POS_BYTE));
  }
};

TEST_F(PackageJourney, LoadPlayMoveTheTrackSlidersMuteSeekStopAndPlayToTheEnd) {
  const QString song = writePackage(6.0);
  shot("01-start");

  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";
  shot("02-loaded");
  ASSERT_EQ(state().SongPath, song);
  ASSERT_EQ(state().Tracks.TrackCount, 3);
  ASSERT_TRUE(c().CmdPlw->isEnabled());
  EXPECT_TRUE(c().LblKPX->isVisible());
  EXPECT_TRUE(c().Hstempo->isVisible());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the play button did not take the click";
  EXPECT_TRUE(Person::waitFor([&] { return elapsedSeconds() >= 1 && sungPixels() > 50; }, 5000))
      << "clock " << elapsedSeconds() << " s, sung pixels " << sungPixels();
  EXPECT_EQ(c().KPXEditore->text(), QStringLiteral("             Trad., Anon."));
  shot("03-playing");

  // The backing down, the voice up.
  person->dragSlider(c().Slider2[0], 90);
  person->dragSlider(c().Slider2[1], 10);
  shot("04-sliders");
  for (int i : {0, 1}) {
    const int v = c().Slider2[size_t(i)]->value();
    EXPECT_FLOAT_EQ(volume(i), package::trackVolume(v)) << i;
  }
  EXPECT_NEAR(c().Slider2[0]->value(), 90, 2);
  EXPECT_NEAR(c().Slider2[1]->value(), 10, 2);
  EXPECT_FLOAT_EQ(volume(2), 0.0f) << "the source song stays silent";

  // The backing muted, and back at full volume.
  person->click(c().Check1[0]);
  EXPECT_FALSE(c().Check1[0]->isChecked()) << "the mute box did not take the click";
  EXPECT_FLOAT_EQ(volume(0), 0.0f);
  EXPECT_FALSE(c().Slider2[0]->isEnabled());
  shot("05-muted");
  person->click(c().Check1[0]);
  EXPECT_TRUE(c().Check1[0]->isChecked());
  EXPECT_FLOAT_EQ(volume(0), 1.0f);
  EXPECT_EQ(c().Slider2[0]->value(), 27);

  // A jump to the fourth second: every track goes there.
  person->dragSlider(c().Sldposition, 4);
  const int to = c().Sldposition->value();
  EXPECT_NEAR(to, 4, 1);
  for (int i : {0, 1, 2}) EXPECT_NEAR(seconds(i), to, 0.3) << i;
  shot("06-sought");

  person->click(c().CmdStw);
  EXPECT_TRUE(c().CmdPlw->isEnabled()) << "the stop button did not take the click";
  const int stoppedAt = elapsedSeconds();
  Person::wait(1500);
  EXPECT_EQ(elapsedSeconds(), stoppedAt) << "the clock ran on after Stop";
  shot("07-stopped");

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled());
  EXPECT_TRUE(Person::waitFor([&] { return sungPixels() > 50; }, 4000))
      << "the lyrics did not light the second time";
  shot("08-playing-again");
  EXPECT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 12000))
      << "still playing after its end";
  EXPECT_TRUE(c().CmdPlw->isEnabled());
  EXPECT_FALSE(c().CmdStw->isEnabled());
  shot("09-ended");
}

}  // namespace
}  // namespace quorvel::testing
