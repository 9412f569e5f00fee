// A singer on a real X server: a backing with lyrics playing and its spectrum moving, the
// level window opened and closed by the microphone button beside the words, the words
// window filling the screen from the Karaoke button until Escape, and the lyrics printed
// to a PDF through the printer dialog. Leaves build/artifacts/spectrum.png (the main window
// with the spectrum moving), level-window-screen.png and words-window-full-screen.png.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf_text.h"
#include "person_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/forms/level_window.h"
#include "window/effects/metering.h"
#include "window/lyrics/lyrics_outputs.h"

namespace quorvel::testing {
namespace {

// A chord whose loudness swells four times a second: bars that move.
float swellingChord(int64_t i, int) {
  const double t = double(i) / 44100.0;
  double v = 0;
  for (double hz : {196.0, 294.0, 392.0, 587.0, 784.0, 1175.0})
    v += std::sin(2 * std::numbers::pi * hz * t);
  return float(0.12 * v * (0.55 + 0.45 * std::sin(2 * std::numbers::pi * 4.0 * t)));
}

class MetersAndLyricsJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  static void shot(const char* name) { Person::screenshot(QStringLiteral("meters-") + name); }

  static void saveScreenPart(const QRect& r, const QString& name) {
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/artifacts");
    QDir().mkpath(dir);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(dir + u'/' + name, "PNG");
  }

  QString writeSong() {
    id3::Syllables syl;
    const char* words[] = {"/Sing ", "a ", "song ", "of ", "/six", "pence, ", "a ", "pocket"};
    for (uint32_t i = 0; i < 8; ++i) syl.push_back({words[i], 200 + i * 450});
    const std::string audio = encodeMp3(songs.path(), 12.0, swellingChord);
    EXPECT_FALSE(audio.empty()) << "lame failed";
    const QString p = songs.filePath("Sixpence.mp3");
    EXPECT_TRUE(writeBytes(p, id3::syltTag(syl) + audio));
    return p;
  }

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

  // The bars that reach into the visible part of a spectrum box, as columns lit on its
  // bottom row.
  static QImage bottomRow(const ui::PictureBox* box) {
    const QImage& img = box->image();
    return img.copy(0, img.height() - 1, img.width(), 1);
  }
  // The share of the box's columns whose bar is seen (lit anywhere in the column).
  static double litShare(const QImage& img) {
    int columns = 0;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) != qRgb(0, 0, 0)) {
          ++columns;
          break;
        }
    return img.width() ? double(columns) / img.width() : 0;
  }
  static bool lit(const QImage& row) {
    for (int x = 0; x < row.width(); ++x)
      if (row.pixel(x, 0) != qRgb(0, 0, 0)) return true;
    return false;
  }
};

TEST_F(MetersAndLyricsJourney, SpectrumLevelWindowWordsWindowAndPrintWhileABackingPlays) {
  const QString song = writeSong();
  shot("01-start");
  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";

  person->click(c().CmdPlw);
  ASSERT_TRUE(c().CmdStw->isEnabled()) << "the audio play button did not take the click";
  ASSERT_TRUE(Person::waitFor([&] { return lit(bottomRow(c().Picture1)); }, 4000))
      << "no bar in the spectrum";
  // The spectrum moves: the picture changes from one look to the next.
  const QImage before = c().Picture1->image().copy();
  EXPECT_TRUE(Person::waitFor([&] { return c().Picture1->image() != before; }, 2000))
      << "the spectrum stood still";
  EXPECT_TRUE(lit(bottomRow(c().Picture5)));
  shot("02-spectrum");
  saveScreenPart(app->window().frameGeometry(), QStringLiteral("spectrum.png"));

  // The microphone button: the level window, with its own capture, over none of what the
  // singer needs while the song plays.
  person->click(c().CmdMicro);
  frmLiveSpec& level = app->metering().level.form();
  ASSERT_TRUE(
      Person::waitFor([&] { return level.isVisible() && level.windowHandle()->isExposed(); }, 3000))
      << "no level window";
  EXPECT_TRUE(level.tmrLiveSpec->isActive());
  shot("03-level-window");
  saveScreenPart(level.frameGeometry(), QStringLiteral("level-window-screen.png"));
  std::vector<QWidget*> needed{c().Picture3, c().Sldposition, c().Cmd_play, c().CmdPlw,
                               c().Cmd_Stop, c().CmdStw,      c().CmdPause, c().CmdMicro};
  for (ui::Slider* s : app->window().findChildren<ui::Slider*>())
    if (s->isVisible() && s->window() == &app->window()) needed.push_back(s);
  for (QWidget* w : needed) {
    const QRect on(w->mapToGlobal(QPoint(0, 0)), w->size());
    EXPECT_FALSE(level.frameGeometry().intersects(on))
        << "the level window " << level.frameGeometry().x() << "," << level.frameGeometry().y()
        << " covers " << w->objectName().toStdString();
  }
  Person(&level).click(level.sldEQR[0]);  // the slider takes the click; the window stays
  EXPECT_TRUE(level.isVisible());
  // The button that opened it closes it again.
  person->click(c().CmdMicro);
  EXPECT_TRUE(Person::waitFor([&] { return !level.isVisible(); }, 2000)) << "still open";
  EXPECT_FALSE(level.tmrLiveSpec->isActive());

  // The Karaoke button: the words window fills the screen, following the lyrics pane.
  person->click(c().CmdKara);
  frmWordsFullScreen& words = app->lyricsOutputs().words.form();
  ASSERT_TRUE(
      Person::waitFor([&] { return words.isVisible() && words.windowHandle()->isExposed(); }, 3000))
      << "no words window";
  QScreen* screen = QGuiApplication::primaryScreen();
  EXPECT_TRUE(Person::waitFor([&] { return words.frameGeometry() == screen->geometry(); }, 2000))
      << "the words window is " << words.width() << " x " << words.height() << " at " << words.x()
      << "," << words.y();
  const QColor sung = app->context().lyricsLook.SungColor;
  const auto sungInWords = [&] {
    const QImage img = words.grab().toImage();
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2)
        if (img.pixelColor(x, y) == sung) return true;
    return false;
  };
  EXPECT_TRUE(Person::waitFor(sungInWords, 6000)) << "no sung syllable in the words window";
  shot("04-words-full-screen");
  saveScreenPart(words.frameGeometry(), QStringLiteral("words-window-full-screen.png"));
  // Escape leaves it, and the main window has the keys again.
  ASSERT_TRUE(Person::waitFor([&] { return words.isActiveWindow(); }, 2000))
      << "the words window does not have the keys";
  Person(&words).pressKey(Qt::Key_Escape);
  EXPECT_TRUE(Person::waitFor([&] { return !words.isVisible(); }, 2000)) << "still shown";
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), DWORD(BASS_ACTIVE_PLAYING))
      << "Escape stopped the song";

  // "Print Lyrics": Yes to the question, then the printer dialog prints to a PDF file.
  const QString pdf = songs.filePath("sixpence-lyrics.pdf");
  bool asked = false, printed = false;
  Person::whenDialogOpens([&](QWidget* box) {
    asked = true;
    shot("06-print-question");
    whenOpen<QPrintDialog>([&](QPrintDialog* d) {
      Person inDialog(d);
      QLineEdit* file = nullptr;
      for (QLineEdit* e : d->findChildren<QLineEdit*>())
        if (e->isVisible() && e->text().endsWith(QLatin1String(".pdf"))) file = e;
      ASSERT_NE(file, nullptr) << "no output file in the printer dialog";
      inDialog.click(file);
      QTest::keyClick(d->windowHandle(), Qt::Key_A, Qt::ControlModifier);
      inDialog.type(pdf);
      shot("07-printer-dialog");
      for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(u'&') == QLatin1String("Print")) {
          printed = true;
          inDialog.click(b);
          break;
        }
    });
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->text().remove(u'&') == QLatin1String("Yes")) Person(box).click(b);
  });
  person->click(c().CmdPrint);
  ASSERT_TRUE(asked) << "no question before printing";
  ASSERT_TRUE(printed) << "the printer dialog had no Print button";
  ASSERT_TRUE(Person::waitFor([&] { return QFile::exists(pdf); }, 5000)) << "no PDF written";
  shot("08-printed");
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::vector<PdfRun> runs = pdfTextRuns(f.readAll());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text.toStdString(), "Sixpence");
  EXPECT_EQ(runs[1].Text.toStdString(), "SING A SONG OF ");
  EXPECT_EQ(runs[2].Text.toStdString(), "SIXPENCE, A POCKET");

  person->click(c().CmdStw);
}

// A karaoke song lights the spectrum as a backing does: its level reaches the rows shown.
TEST_F(MetersAndLyricsJourney, AMidiSongLightsTheSpectrumAsABackingDoes) {
  ASSERT_TRUE(loadThroughTheDialog(demoSong())) << "LOAD FILE opened no dialog";
  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  // As a backing: most of the bands reach the rows shown, not a stray bar now and then.
  double most = 0;
  Person::waitFor(
      [&] {
        most = std::max(most, litShare(c().Picture1->image()));
        return most >= 0.3;
      },
      6000);
  EXPECT_GE(most, 0.3) << "the MIDI song's bars stay below the rows the spectrum shows";
  EXPECT_TRUE(Person::waitFor([&] { return lit(bottomRow(c().Picture5)); }, 2000));
  shot("05-midi-spectrum");
  person->click(c().Cmd_Stop);
}

}  // namespace
}  // namespace quorvel::testing
