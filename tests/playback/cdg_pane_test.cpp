// MP3+G songs through the window: loaded by LOAD FILE, played on the null output, the CD+G
// screen in the lyrics pane at the heard position of the audio (also at another tempo and
// after a seek), cleared at stop and at the next load; the files that cannot be one said.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>

#include "mp3g_files.h"
#include "person_fixture.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/zip/zip_archive.h"
#include "window/playback/audio_transport.h"
#include "zip_files.h"

namespace quorvel::testing {
namespace {

class Mp3gWindow : public PersonFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startPlayer(false)); }

  // `base`.cdg beside `base`.wav (or the MP3 `audio` when given), `seconds` long.
  QString writePair(const QString& audioName, const QString& cdgName, double seconds,
                    const std::string& audio = {}) {
    const QString a = songs.filePath(audioName);
    if (audio.empty())
      writeWav(a, seconds);
    else
      EXPECT_TRUE(writeBytes(a, audio));
    EXPECT_TRUE(writeBytes(songs.filePath(cdgName), madeCdg(seconds)));
    return a;
  }

  double heard() {
    const HSTREAM ch = state().PlayChannel;
    return BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE));
  }
  QImage pane() { return std::as_const(*c().Picture3).image(); }
  QColor paneAt(int x, int y) {
    const QImage img = pane();
    return img.pixelColor(paneSpotOf(img.size(), x, y));
  }
  // The second whose screen fills the middle of the pane; -1 for none.
  int secondShown() { return cdgSecondOf(paneAt(150, 108), 0, 5); }
  // Pixels of the pane in none of `colours`.
  int pixelsOtherThan(std::initializer_list<QColor> colours) {
    const QImage img = pane().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor p = img.pixelColor(x, y);
        n += std::none_of(colours.begin(), colours.end(), [&](const QColor& k) { return k == p; });
      }
    return n;
  }
  CdgPane& cdgPane() { return app->audio().transport.cdgPane(); }

  // Waits for `seconds` heard, then for the pane to refresh.
  bool reach(double seconds) {
    const bool ok = Person::waitFor([&] { return heard() >= seconds; }, 10000);
    Person::wait(3 * CdgPane::kRefreshMs);
    return ok;
  }
};

TEST_F(Mp3gWindow, TheScreenOfEachHeardSecondFillsThePaneScaledSharpAndStopClearsIt) {
  const QString wav = writePair("Night Song.wav", "night song.CDG", 6.0);
  loadWithScriptedDialog(songs.filePath("night song.CDG"));
  ASSERT_EQ(state().SongPath, wav) << "the song plays as its audio";
  EXPECT_EQ(state().SongTitle, "Night Song");
  EXPECT_TRUE(dialogs.messages().empty());
  ASSERT_TRUE(cdgPane().hasGraphics());

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled());
  EXPECT_TRUE(cdgPane().following());
  for (double at : {0.5, 2.5, 4.5}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(reach(at));
    const int k = int(at);
    EXPECT_EQ(secondShown(), k) << "heard " << heard();
    EXPECT_EQ(paneAt(8, 17), QColor(Qt::white)) << "the tile at its place";
    EXPECT_EQ(paneAt(2, 100), cdgColourOfSecond(k)) << "the border";
    EXPECT_EQ(paneAt(150, 213), cdgColourOfSecond(k)) << "the bottom border";
    // Black bars beside the screen, and only the screen's own colours in it: smoothing
    // would blend the tile's edges.
    const QImage img = pane();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() / 2), QColor(Qt::black));
    EXPECT_EQ(pixelsOtherThan({Qt::black, Qt::white, cdgColourOfSecond(k)}), 0);
  }

  // The words window (F11) enlarges the same screen, as sharp.
  person->pressKey(Qt::Key_F11);
  QWidget* words = nullptr;
  ASSERT_TRUE(Person::waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "frmWordsFullScreen" && w->isVisible()) words = w;
        return words != nullptr;
      },
      5000));
  Person::wait(3 * CdgPane::kRefreshMs);
  const QImage big = words->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(big.size(), words->screen()->geometry().size()) << "it fills the screen";
  const QColor shown = cdgColourOfSecond(secondShown());
  int blended = 0;
  QRect screen, tile;  // where the CD+G screen and its white tile are shown
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) {
      const QColor p = big.pixelColor(x, y);
      blended += p != QColor(Qt::black) && p != QColor(Qt::white) && p != shown;
      if (p != QColor(Qt::black)) screen |= QRect(x, y, 1, 1);
      if (p == QColor(Qt::white)) tile |= QRect(x, y, 1, 1);
    }
  EXPECT_EQ(blended, 0) << "smoothing blends the tile's edges";
  // The screen itself enlarged, as large as fits with its shape: not the pane's copy, whose
  // black bars would keep it to the pane's height share.
  EXPECT_TRUE(screen.width() == big.width() || screen.height() == big.height())
      << screen.width() << " x " << screen.height();
  EXPECT_NEAR(double(screen.width()) / screen.height(), 300.0 / 216.0, 0.01);
  const double scale = screen.width() / 300.0;
  EXPECT_NEAR(tile.width(), 6 * scale, 1.0) << "the tile's pixels as large as the screen's";
  EXPECT_NEAR(tile.height(), 12 * scale, 1.0);
  person->pressKey(Qt::Key_F11);

  person->click(c().CmdStw);
  EXPECT_FALSE(cdgPane().following());
  Person::wait(3 * CdgPane::kRefreshMs);
  EXPECT_EQ(pixelsOtherThan({c().Picture3->backgroundColor()}), 0) << "the pane is cleared";

  // Played again, the graphics start again from their beginning.
  person->click(c().CmdPlw);
  ASSERT_TRUE(reach(0.3));
  EXPECT_EQ(secondShown(), 0);
  person->click(c().CmdStw);
}

TEST_F(Mp3gWindow, AnMp3WithItsGraphicsBesideRunsTheScreensFasterWithTheTempoAndSeeksBack) {
  const std::string mp3 = encodeMp3(songs.path(), 7.0);
  ASSERT_FALSE(mp3.empty()) << "lame failed";
  const QString song = writePair("take.mp3", "Take.cdg", 7.0, mp3);
  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  ASSERT_TRUE(cdgPane().hasGraphics());

  person->click(c().CmdPlw);
  ASSERT_TRUE(reach(0.2));
  person->dragSlider(c().SldMp3[1], 20);
  ASSERT_EQ(c().SldMp3[1]->value(), 20);
  QElapsedTimer wall;
  wall.start();
  const double from = heard();
  // Source time t is heard t/1.2 after the drag: at those moments the screens of 3 and 5
  // seconds show, where the tempo left alone would show those of 2 and 4.
  for (int k : {1, 3, 5}) {
    SCOPED_TRACE(k);
    const double heardAt = (k + 0.45 - from) / 1.2;
    ASSERT_TRUE(Person::waitFor([&] { return wall.elapsed() >= heardAt * 1000; }, 10000));
    Person::wait(2 * CdgPane::kRefreshMs);
    const double w = wall.elapsed() / 1000.0, h = heard();
    EXPECT_NEAR(h, from + 1.2 * w, 0.25) << "the song runs 20 % faster";
    EXPECT_EQ(secondShown(), k) << "heard " << h << " s of the song " << w << " s after the drag";
  }

  person->dragSlider(c().Sldposition, 1);
  EXPECT_TRUE(Person::waitFor([&] { return secondShown() == 1; }, 2000))
      << "after the seek back: second " << secondShown() << ", heard " << heard();
  EXPECT_LT(heard(), 2.0);
  EXPECT_EQ(paneAt(8, 17), QColor(Qt::white));
  person->click(c().CmdStw);
}

TEST_F(Mp3gWindow, AZipPlaysFromTheWorkFolderAndTheNextSongLeavesNoTrace) {
  const QString wav = songs.filePath("party.wav");
  writeWav(wav, 3.0);
  const QString zipPath = songs.filePath("Party.zip");
  {
    zip::Archive z;
    QString error;
    ASSERT_TRUE(z.create(zipPath, &error)) << error.toStdString();
    ASSERT_TRUE(z.addFile(wav, "Disc/Party.wav", &error)) << error.toStdString();
    const std::string g = madeCdg(3.0);
    ASSERT_TRUE(z.addBytes("Disc/Party.cdg", QByteArray(g.data(), qsizetype(g.size())), &error));
    ASSERT_TRUE(z.close(&error)) << error.toStdString();
  }
  QFile::remove(wav);
  const QString work = dir.filePath("TMPK/MP3G");

  loadWithScriptedDialog(zipPath);
  ASSERT_EQ(state().SongPath, work + "/Party.wav");
  EXPECT_EQ(state().SongTitle, "Party");
  EXPECT_EQ(treeUnder(work), (std::set<QString>{"Party.wav", "Party.cdg"}));
  // The song is the ZIP to the person: in the title and the recent songs, not its audio.
  EXPECT_TRUE(app->window().windowTitle().contains("Party.zip"))
      << app->window().windowTitle().toStdString();
  QFile recent(dir.filePath("recent-songs.txt"));
  ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(recent.readLine()).trimmed(), zipPath);
  person->click(c().CmdPlw);
  ASSERT_TRUE(reach(1.4));
  EXPECT_EQ(secondShown(), 1);
  person->click(c().CmdStw);

  const QString plain = songs.filePath("plain.wav");
  writeWav(plain, 2.0);
  loadWithScriptedDialog(plain);
  ASSERT_EQ(state().SongPath, plain);
  EXPECT_TRUE(treeUnder(work).empty()) << "the unpacked members go at the next load";
  EXPECT_FALSE(cdgPane().hasGraphics());
  person->click(c().CmdPlw);
  ASSERT_TRUE(reach(0.6));
  EXPECT_EQ(pixelsOtherThan({c().Picture3->backgroundColor()}), 0) << "no screen drawn";
  person->click(c().CmdStw);

  // Nor does the end of the program, with the ZIP's song still loaded.
  loadWithScriptedDialog(zipPath);
  ASSERT_FALSE(treeUnder(work).empty());
  app->context().plugEnding(nullptr);
  app.reset();
  EXPECT_TRUE(treeUnder(work).empty()) << "the unpacked members go with the program";
}

TEST_F(Mp3gWindow, WhatCannotBeAnMp3gSongIsSaidAndWritesNothingChosenOrNamedOnTheCommandLine) {
  ASSERT_TRUE(writeBytes(songs.filePath("alone.cdg"), madeCdg(2.0)));
  auto zipOf = [&](const QString& name, std::vector<std::pair<QString, QByteArray>> members) {
    zip::Archive z;
    QString error;
    EXPECT_TRUE(z.create(songs.filePath(name), &error));
    for (const auto& [member, bytes] : members) EXPECT_TRUE(z.addBytes(member, bytes, &error));
    EXPECT_TRUE(z.close(&error)) << error.toStdString();
    return songs.filePath(name);
  };
  const QString noAudio = zipOf("graphics only.zip", {{"a.cdg", "g"}, {"a.txt", "t"}});
  writeWav(songs.filePath("e.wav"), 1.0);
  QFile wavFile(songs.filePath("e.wav"));
  ASSERT_TRUE(wavFile.open(QIODevice::ReadOnly));
  const QString evil =
      zipOf("evil.zip", {{"e.wav", wavFile.readAll()}, {"../evil.cdg", "climbs out"}});

  struct Case {
    QString file;
    const char* said;
  } cases[] = {
      {songs.filePath("alone.cdg"), "alone.mp3 or alone.wav is missing"},
      {noAudio, "holds no audio"},
      {evil, "\"../evil.cdg\" could be written outside the work folder"},
  };
  // By LOAD FILE, and named on the player's command line.
  for (const Case& k : cases)
    for (bool commandLine : {false, true}) {
      SCOPED_TRACE(k.file.toStdString() + (commandLine ? " on the command line" : " by LOAD FILE"));
      dialogs.clearRecord();
      if (commandLine)
        app->karaoke().loading.loadFile(k.file);
      else
        loadWithScriptedDialog(k.file);
      ASSERT_EQ(dialogs.messages().size(), 1u);
      const QString text = dialogs.messages()[0].text;
      EXPECT_TRUE(text.contains(k.said)) << text.toStdString();
      EXPECT_TRUE(text.contains(QFileInfo(k.file).fileName())) << text.toStdString();
      EXPECT_TRUE(state().SongPath.isEmpty());
      EXPECT_TRUE(c().CmdCarica->isEnabled()) << "LOAD FILE is given back";
      EXPECT_FALSE(c().CmdPlw->isEnabled());
    }
  for (const QString& p : treeUnder(dir.path()))
    EXPECT_FALSE(p.contains("evil")) << p.toStdString();

  // A good one named on the command line plays as through the dialog.
  const QString wav = writePair("cli.wav", "cli.cdg", 2.0);
  app->karaoke().loading.loadFile(songs.filePath("cli.cdg"));
  EXPECT_EQ(state().SongPath, wav);
  EXPECT_TRUE(cdgPane().hasGraphics());
  EXPECT_TRUE(c().CmdPlw->isEnabled());
}

TEST_F(Mp3gWindow, TheLyricsOfTheMp3sTagsAreKeptButNotDrawnOverTheGraphics) {
  const QString song = writeSyltMp3("sylt.mp3", 3.0);
  ASSERT_TRUE(writeBytes(songs.filePath("sylt.cdg"), madeCdg(3.0)));
  loadWithScriptedDialog(song);
  person->click(c().CmdPlw);
  ASSERT_TRUE(reach(1.5));
  EXPECT_FALSE(c().Timer1->isActive()) << "the lyrics are not drawn";
  EXPECT_GT(state().Lyrics.Units.size(), 1u) << "they are kept for printing";
  EXPECT_EQ(secondShown(), 1);
  EXPECT_EQ(pixelsOtherThan({Qt::black, Qt::white, cdgColourOfSecond(1)}), 0);
  person->click(c().CmdStw);
}

}  // namespace
}  // namespace quorvel::testing
