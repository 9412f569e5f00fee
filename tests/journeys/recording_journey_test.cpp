// A singer records on a real X server and the real sound devices (a PulseAudio null sink
// in CI): a karaoke song armed, played through the count-in while a tone plays into the
// sink as the voice, stopped, the take kept as a WAV through the question, the Fatto! box
// and the save dialog; then the digital recorder started, stopped and saved. Every input
// goes to the windows at positions; a screenshot per step.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "person_fixture.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "record/wav_header.h"
#include "wav_reader.h"
#include "window/context/forms/form1.h"

namespace quorvel::testing {
namespace {

// The box's button with this text ("&No" and "No" alike).
QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
  // text() returns a copy, so removing the ampersand leaves the button's own label as it was. The
  // rest of the label must match exactly, including case; null means no button matched.
  for (QAbstractButton* b : box->buttons())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

// Power of a frequency in the left channel between two times (Goertzel).
double power(const WavFile& w, double hz, double from, double to) {
  const std::vector<float> l = w.channel(0);
  // Times become sample indexes at 44100 per second: 0.5 to 2.5 gives 22050 to 110250. The end is
  // clamped so a short recording is read only up to its last sample.
  const size_t a = size_t(from * 44100), b = std::min(l.size(), size_t(to * 44100));
  // The one coefficient that tunes the filter to hz; for 1500 Hz it is about 1.954.
  const double k = 2 * std::cos(2 * M_PI * hz / 44100);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    // Each step needs the two previous results, so s2 must take the old s1 before s1 is
    // overwritten.
    const double s0 = l[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude is divided by the sample count just once, so a steady tone scores higher
  // over a longer span. Compare results only between spans of equal length, as the tests do. The
  // max keeps an empty span from dividing by zero.
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(std::max<size_t>(1, b - a));
}

class RecordingJourney : public PersonFixture {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp and the test body never runs, but TearDown still does, so TearDown
    // has to cope with a player that was not started.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true, 1);
    if (!audio::testing::usingRealOutput() || !audio::testing::usingRealInput())
      GTEST_SKIP() << "no real output and input device (run scripts/ci-audio.sh)";
  }
  void TearDown() override {
    // A failed ASSERT leaves the test before its own kill, and the tone lasts 30 seconds, so the
    // process may still be playing. It is ended here, with up to two seconds to go, before the
    // base class tears down the rest.
    if (singer.state() != QProcess::NotRunning) {
      singer.kill();
      singer.waitForFinished(2000);
    }
    PersonFixture::TearDown();
  }

  static void shot(const char* name) {
    Person::screenshot(QStringLiteral("recording-") + QLatin1String(name));
  }

  // Types `file` into the file dialog that is open and presses Enter.
  void typeFileName(const QString& file, const char* name) {
    // Selecting everything first makes the typed path replace any name the dialog already suggests
    // instead of being added to it. Enter comes last, after the screenshot, because it accepts the
    // dialog.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::ControlModifier);
    person->type(file);
    shot(name);
    person->pressKey(Qt::Key_Return);
  }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    // The handler is set before the click, since the dialog is answered while the click or the
    // short wait after it is being handled. A false result means that no dialog came up; whether
    // the song loaded is for the caller to check.
    whenOpen<QFileDialog>([](QFileDialog*) { return true; },
                          [&](QFileDialog*) {
                            seen = true;
                            typeFileName(file, "02-load-dialog");
                          });
    person->click(c().CmdCarica);
    Person::wait(200);
    return seen;
  }

  // A menu entry as a person picks it: the menu's title on the bar, then the entry.
  void pick(QMenu* menu, QAction* entry) {
    QMenuBar* bar = app->window().menuBar();
    // actionGeometry is relative to the menu bar, so the point is mapped to the main window before
    // the click. The open menu is a window of its own, which is why the entry below is clicked
    // through a Person made for the menu.
    person->clickAt(bar->mapTo(&app->window(), bar->actionGeometry(menu->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return menu->isVisible(); }, 3000))
        << "the menu did not open";
    Person(menu).clickAt(menu->actionGeometry(entry).center());
    Person::wait(200);
  }

  QString appFile(const QString& name) { return QDir(dir.path()).filePath(name); }

  // Plays the voice through paplay. It belongs to the fixture rather than to a test so that
  // TearDown can reach it after an early exit.
  QProcess singer;
};

TEST_F(RecordingJourney, AKaraokeSongRecordedAndKeptAsAWav) {
  const QString song = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(8.0));
  // The voice: a 1500 Hz tone played into the sink, which its monitor records.
  const QString tone = songs.filePath("voice.wav");
  // A sine at 0.3 of full scale. Thirty seconds outlast the count-in and the three seconds of
  // recording, so the voice does not run out during the take.
  writeWav(tone, 30.0, [](int64_t i, int) {
    return 0.3f * float(std::sin(2 * M_PI * 1500.0 * double(i) / 44100.0));
  });
  shot("01-start");
  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";
  ASSERT_EQ(state().SongPath, song);

  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed) << "the Recorder button did not take the click";
  EXPECT_TRUE(c().LblTm[0]->isVisible());
  EXPECT_TRUE(c().LblTm[1]->isVisible());
  shot("03-armed");
  app->window().activateWindow();
  Person::wait(300);

  // start() does not wait for the process, so the tone begins before play is pressed and the
  // count-in gives it time to be sounding when the recording starts.
  singer.start("paplay", {tone});
  // The count-in runs inside the click: about four and a half seconds, then the song.
  QElapsedTimer countIn;
  countIn.start();
  person->click(c().Cmd_play);
  // The limit sits slightly under the four and a half seconds expected, leaving room for timing
  // differences while still failing if the count-in is skipped.
  EXPECT_GE(countIn.elapsed(), 4400) << "no count-in";
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  EXPECT_TRUE(c().PicStart->isVisible());
  // Three seconds carry the take past 2.5 seconds, the end of the span whose power is measured
  // below.
  Person::wait(3000);
  shot("04-recording");

  QStringList asked;
  const QString saved = songs.filePath("my take.wav");
  // The question, then "Fatto!", then the save dialog, each answered as it comes.
  whenOpen<QMessageBox>(
      [](QMessageBox* b) { return b->text().startsWith("Crea KPX"); },
      [&](QMessageBox* box) {
        // Titles and texts are collected in the order the boxes appear, so the comparison after
        // the save checks both the wording and the sequence.
        asked << box->windowTitle() << box->text();
        shot("05-question");
        // Each handler sets up the next one before clicking its own button, because that click is
        // what brings up the next window. Registering it after the click could be too late to
        // answer it.
        whenOpen<QMessageBox>(
            [](QMessageBox* b) { return b->text() == "Fatto!"; },
            [&](QMessageBox* done) {
              asked << done->text();
              shot("06-fatto");
              whenOpen<QFileDialog>(
                  [](QFileDialog* d) { return d->windowTitle() == "Save WAVE File As"; },
                  [&](QFileDialog*) { typeFileName(saved, "07-save-as"); });
              Person(done).click(buttonOf(done, "OK"));
            });
        QAbstractButton* no = buttonOf(box, "No");
        // Inside a lambda a failed ASSERT returns from the lambda only, not from the test.
        ASSERT_NE(no, nullptr);
        Person(box).click(no);
      });
  // This click sets off the whole chain of boxes; the handlers above answer them while the click
  // and the wait below run.
  person->click(c().Cmd_Stop);
  ASSERT_TRUE(Person::waitFor([&] { return QFileInfo::exists(saved); }, 30000))
      << "no WAV saved at " << saved.toStdString();
  Person::wait(1500);  // the save's own pause
  singer.kill();
  shot("08-saved");
  EXPECT_EQ(asked, (QStringList{"RECORDER", "Crea KPX(SI)  Crea Wave(NO) ", "Fatto!"}));
  EXPECT_TRUE(c().CmdRec->isEnabled()) << "the MIDI stop gives the Recorder button back";

  // The mix is backing and voice together, as long as the longer of them.
  const QString tkkk = app->context().folder.folder("TKKK");
  const WavFile backing = readWav(QDir(tkkk).filePath("BackingTrack.WAV").toStdString());
  const WavFile voice = readWav(QDir(tkkk).filePath("vocaltrack.wav").toStdString());
  const WavFile mix = readWav(saved.toStdString());
  ASSERT_TRUE(backing.opened && voice.opened && mix.opened);
  EXPECT_NEAR(mix.seconds(), std::max(backing.seconds(), voice.seconds()), 0.01);
  // power() cuts its span at the end of a file, so the backing must reach past 2.5 seconds for the
  // comparisons below to cover equal spans.
  EXPECT_GT(backing.seconds(), 2.5);
  // A hundredfold power ratio is tenfold in amplitude, far more than stray energy from the song's
  // notes should give at 1500 Hz.
  EXPECT_GT(power(voice, 1500, 0.5, 2.5), 100 * power(backing, 1500, 0.5, 2.5))
      << "the voice holds the tone the backing lacks";
  // Half the power is about 0.71 of the amplitude, so the voice may be lowered somewhat in the mix
  // but not lost.
  EXPECT_GT(power(mix, 1500, 0.5, 2.5), 0.5 * power(voice, 1500, 0.5, 2.5));
  // The saved file is compared by size with the LiveTrack.wav in the player's folder; the contents
  // are not compared.
  EXPECT_EQ(QFile(saved).size(), QFile(appFile("LiveTrack.wav")).size());
}

// The other answer: the take becomes MP3 files in TMPK and, through the builder, a package
// that the player opens with the take as its tracks.
TEST_F(RecordingJourney, AKaraokeSongRecordedAndKeptAsAPackage) {
  const QString song = writeFile(QStringLiteral("twinkle.kar"), shortKaraoke(6.0));
  const QString tone = songs.filePath("voice.wav");
  writeWav(tone, 30.0, [](int64_t i, int) {
    return 0.3f * float(std::sin(2 * M_PI * 1500.0 * double(i) / 44100.0));
  });
  ASSERT_TRUE(loadThroughTheDialog(song)) << "LOAD FILE opened no dialog";
  person->click(c().CmdRec);
  ASSERT_TRUE(state().RecordArmed) << "the Recorder button did not take the click";
  app->window().activateWindow();
  Person::wait(300);
  singer.start("paplay", {tone});
  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  Person::wait(3000);

  const QString tmpk = app->context().folder.folder("TMPK");
  const QString package = songs.filePath("Take.KPX");
  QStringList inTmpk;
  // Set inside the handlers and checked once the package exists, so a step that never happened
  // shows up as a flag still false.
  bool lrcWritten = false, builderSeen = false;
  whenOpen<QMessageBox>([](QMessageBox* b) { return b->text().startsWith("Crea KPX"); },
                        [&](QMessageBox* box) {
                          shot("yes-01-question");
                          whenOpen<Form1>(
                              [](Form1*) { return true; },
                              [&](Form1* f) {
                                builderSeen = true;
                                // The folder is listed the moment the builder opens, which shows
                                // what the recording itself left there before the package is built
                                // and loaded again.
                                inTmpk = QDir(tmpk).entryList(QDir::Files, QDir::Name);
                                lrcWritten = QFileInfo::exists(appFile("syncro.lrc"));
                                shot("yes-02-builder");
                                Person at(f);
                                at.click(f->TxtTitle);
                                // Keys go to whatever has the focus, so typing waits until the
                                // title box has it.
                                Person::waitFor([f] { return f->TxtTitle->hasFocus(); }, 2000);
                                at.type(QStringLiteral("Take"));
                                at.click(f->CmdSalva);
                                Person::wait(100);
                                whenOpen<QFileDialog>(
                                    [](QFileDialog*) { return true; },
                                    [&](QFileDialog*) {
                                      QWindow* w = QGuiApplication::focusWindow();
                                      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                                      person->type(package);
                                      // Registered after the path is typed but before Enter, since
                                      // accepting the name is what leads to the message box.
                                      whenOpen<QMessageBox>([](QMessageBox*) { return true; },
                                                            [&](QMessageBox*) {
                                                              shot("yes-03-created");
                                                              person->pressKey(Qt::Key_Return);
                                                            });
                                      person->pressKey(Qt::Key_Return);
                                    });
                                // Comes after the file dialog's handler is in place, because this
                                // button opens that dialog.
                                at.click(f->Command5);
                              });
                          QAbstractButton* yes = buttonOf(box, "Yes");
                          ASSERT_NE(yes, nullptr);
                          Person(box).click(yes);
                        });
  // After the builder, a karaoke take says "Done!".
  whenOpen<QMessageBox>([](QMessageBox* b) { return b->text() == "Done!"; },
                        [&](QMessageBox*) { person->pressKey(Qt::Key_Return); });
  // Two message box handlers are waiting at this point. Their conditions tell them apart: one
  // wants a text starting with "Crea KPX", the other exactly "Done!".
  person->click(c().Cmd_Stop);
  ASSERT_TRUE(Person::waitFor([&] { return QFileInfo::exists(package); }, 60000))
      << "no package made at " << package.toStdString();
  singer.kill();
  Person::wait(500);
  EXPECT_TRUE(builderSeen) << "Yes did not lead to the builder";
  EXPECT_TRUE(inTmpk.contains("BackingTrack.MP3")) << inTmpk.join(", ").toStdString();
  EXPECT_TRUE(inTmpk.contains("vocaltrack.MP3")) << inTmpk.join(", ").toStdString();
  EXPECT_TRUE(lrcWritten) << "no syncro.lrc beside the player";

  // The player opens the package with the take as its tracks.
  ASSERT_TRUE(loadThroughTheDialog(package));
  ASSERT_TRUE(Person::waitFor([&] { return state().Tracks.TrackCount > 0; }, 10000));
  shot("yes-04-package-loaded");
  // Two MP3 tracks, backing and voice, plus the MIDI file, as the listing below confirms.
  EXPECT_EQ(state().Tracks.TrackCount, 3);
  const QStringList tracks =
      QDir(tmpk).entryList({"*.MP3", "*.MID"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  // The order depends on IgnoreCase. With case counted, the capital Z of ZZZZ.MID would sort
  // before the small v of vocaltrack.MP3.
  EXPECT_EQ(tracks, (QStringList{"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"}));
}

TEST_F(RecordingJourney, TheDigitalRecorderStartStopAndSave) {
  shot("dr-01-start");
  pick(c().MnuFile, c().mnew);
  ASSERT_TRUE(c().Start_Dig->isEnabled()) << "the menu entry did not ready the recorder";
  person->click(c().Start_Dig);
  ASSERT_TRUE(c().Stop_dig->isEnabled()) << "Start did not take the click";
  // Polls the seconds label until it reads "02", which also fixes the length of the take, as Stop
  // is pressed soon after.
  ASSERT_TRUE(Person::waitFor([&] { return c().lblS->text() == "02"; }, 5000))
      << "the clock shows " << c().lblM->text().toStdString() << ":"
      << c().lblS->text().toStdString();
  EXPECT_EQ(c().lblM->text(), "00");
  shot("dr-02-recording");
  person->click(c().Stop_dig);
  ASSERT_TRUE(c().Save_Digit->isEnabled());
  const QString saved = songs.filePath("digital take.wav");
  // Serves as both text and signal: it stays empty until the closing box appears, and the wait
  // below relies on that.
  QString done;
  whenOpen<QFileDialog>([](QFileDialog* d) { return d->windowTitle() == "Save WAVE File As"; },
                        [&](QFileDialog*) {
                          // Set before the name is typed, because typeFileName ends with Enter and
                          // the box follows from it.
                          whenOpen<QMessageBox>([](QMessageBox*) { return true; },
                                                [&](QMessageBox* box) {
                                                  done = box->text();
                                                  shot("dr-04-done");
                                                  person->pressKey(Qt::Key_Return);
                                                });
                          typeFileName(saved, "dr-03-save-as");
                        });
  person->click(c().Save_Digit);
  ASSERT_TRUE(Person::waitFor([&] { return !done.isEmpty(); }, 10000));
  EXPECT_EQ(done, "Done!");
  const WavFile w = readWav(saved.toStdString(), false);
  ASSERT_TRUE(w.opened) << saved.toStdString();
  // Accepts 1.4 to 2.6 seconds, since the polling, the screenshot and the click all fall between
  // the clock's change and the actual stop.
  EXPECT_NEAR(w.seconds(), 2.0, 0.6);
  EXPECT_TRUE(c().CmdCarica->isEnabled());
}

}  // namespace
}  // namespace quorvel::testing
