// Packages whose lyrics are built to cost: lines sung at thousands of times, lines of
// thousands of characters. The person loads one through the window's own file dialog,
// plays it and clicks Stop at a moment of their own choosing; the window must act on the
// click within half a second, whatever the lyrics make it draw.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include "package_files.h"
#include "person_fixture.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "testdata.h"

namespace quorvel::testing {
namespace {

// [mm:ss.cc] for the i-th hundredth of a second.
QByteArray hundredthTag(int i) {
  return QStringLiteral("[%1:%2.%3]")
      .arg(i / 6000 % 100, 2, 10, QChar(u'0'))
      .arg(i / 100 % 60, 2, 10, QChar(u'0'))
      .arg(i % 100, 2, 10, QChar(u'0'))
      .toLatin1();
}

// One line of 100,001 letters sung at each of the first 10,000 hundredths.
QByteArray oneLineManyTimes() {
  QByteArray lrc;
  for (int i = 0; i < 10000; ++i) lrc += hundredthTag(i);
  return lrc + QByteArray(100001, 'A') + "\r\n";
}

// 4,000 lines, each one word of 1,500 letters of its own (broken between characters).
QByteArray manyLongWords() {
  QByteArray lrc;
  for (int i = 0; i < 4000; ++i) {
    QByteArray word(1500, 'A');
    for (qsizetype k = 0; k < word.size(); ++k) word[k] = char('A' + (i * 7 + k * k) % 26);
    lrc += hundredthTag(i * 5) + word + "\r\n";
  }
  return lrc;
}

class LyricsBoundJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  QString writePackage(const QString& name, const QByteArray& lrc) {
    const QString wav = songs.filePath(QStringLiteral("b.wav"));
    writeWav(wav, 8.0, clickTrack(120));
    QFile f(wav);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString p = songs.filePath(name);
    EXPECT_TRUE(makePackage(p, {{"BackingTrack.MP3", f.readAll()}, {"LIRICA.LRC", lrc}}));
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
    return seen && Person::waitFor([&] { return c().CmdPlw->isEnabled(); }, 20000);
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

  // Play, then the person clicks Stop `afterMs` later by their own clock: a thread of theirs
  // says when, and the click reaches the window through its event queue, as a real click
  // does. Returns how long the window took to have the click acted on, in ms; `sung` is
  // what the pane showed sung just before.
  qint64 playThenClickStop(int afterMs, int& sung) {
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> wanted{-1}, acted{-1};
    std::thread hand([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
      wanted = clock.elapsed();
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            sung = sungPixels();
            person->click(c().CmdStw);
            acted = clock.elapsed();
          },
          Qt::QueuedConnection);
    });
    person->click(c().CmdPlw);
    const bool clicked = Person::waitFor([&] { return acted >= 0; }, 600000);
    hand.join();
    return clicked ? acted - wanted : -1;
  }
};

TEST_F(LyricsBoundJourney, PlayedAndStoppedAtOnceWhateverTheLyricsCost) {
  struct Row {
    const char* name;
    QString file;
    bool longSong;  // plays long enough for Stop to find it playing
  };
  std::vector<Row> rows{
      {"one line sung 10,000 times", writePackage("Times.KPX", oneLineManyTimes()), true},
      {"4,000 long words", writePackage("Words.KPX", manyLongWords()), true}};
  // The reproducer as found, when the shared test files are there: its backing is a fifth of
  // a second, so Stop may find it ended.
  const auto t10k = testdataFile("hostile/t10k.KPX");
  if (std::filesystem::is_regular_file(t10k))
    rows.push_back({"t10k.KPX", QString::fromStdString(t10k.string()), false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(loadThroughTheDialog(row.file)) << "the package did not load";
    int sung = 0;
    const qint64 lag = playThenClickStop(1500, sung);
    Person::screenshot(QStringLiteral("lyrics-bound-") + QFileInfo(row.file).baseName());
    std::printf("%s: Stop acted on after %lld ms\n", row.name, static_cast<long long>(lag));
    EXPECT_GE(lag, 0) << "the click on Stop was never handled";
    EXPECT_LT(lag, 500) << "the window took " << lag << " ms to act on Stop";
    if (row.longSong) {
      EXPECT_GT(sung, 0) << "no sung lyrics drawn before Stop";
    }
    EXPECT_TRUE(c().CmdPlw->isEnabled());
    if (row.longSong) {
      const int stoppedAt = elapsedSeconds();
      EXPECT_LT(stoppedAt, 8) << "the song played to its end";
      Person::wait(1200);
      EXPECT_EQ(elapsedSeconds(), stoppedAt) << "the clock ran on after Stop";
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
