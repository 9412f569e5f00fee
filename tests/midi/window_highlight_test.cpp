#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "karaoke_fixture.h"
#include "window/context/app_context.h"

using namespace quorvel;
using quorvel::testing::KaraokeFixture;
using clock_type = std::chrono::steady_clock;

namespace {

// When each mark was heard: a second notification on the same marks, run on the same
// thread right after the program's own.
struct HeardMarks {
  std::mutex m;
  std::vector<std::pair<uint32_t, clock_type::time_point>> ticks;  // mark tick, when heard
};

void recordMark(HSYNC, DWORD channel, DWORD data, void* user) {
  auto* h = static_cast<HeardMarks*>(user);
  const auto now = clock_type::now();
  BASS_MIDI_MARK mark{};
  // The user value's kind is not known here: try lyric marks first, then text marks.
  if (!BASS_MIDI_StreamGetMark(channel, BASS_MIDI_MARK_LYRIC | BASS_MIDI_MARK_TICK, data, &mark))
    BASS_MIDI_StreamGetMark(channel, BASS_MIDI_MARK_TEXT | BASS_MIDI_MARK_TICK, data, &mark);
  std::lock_guard lk(h->m);
  h->ticks.emplace_back(mark.pos, now);
}

void runLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool hasPixel(const QImage& img, QRect r, const QColor& color) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == color) return true;
  return false;
}

}  // namespace

class Highlight : public KaraokeFixture {};

TEST_F(Highlight, SyllableIsDrawnSoonAfterItIsHeard) {
  loadSong(quorvel::testing::demoSong());
  PlayerState& s = state();
  HeardMarks heard;
  BASS_ChannelSetSync(s.PlayChannel, BASS_SYNC_MIDI_LYRIC, 0, &recordMark, &heard);
  BASS_ChannelSetSync(s.PlayChannel, BASS_SYNC_MIDI_TEXT, 0, &recordMark, &heard);
  std::vector<std::pair<double, clock_type::time_point>> drawn;  // unit time, when drawn
  k().display.onDrawn = [&](const HighlightStep& step) {
    drawn.emplace_back(s.Lyrics.Units[size_t(step.Unit)].Time, clock_type::now());
  };

  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  const double lastTime = s.Lyrics.Units.back().Time;
  const auto until = clock_type::now() + std::chrono::seconds(25);
  while (clock_type::now() < until && s.NextUnit < int32_t(s.Lyrics.Units.size())) runLoop(100);
  k().display.onDrawn = nullptr;
  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);

  std::vector<double> delays;
  {
    std::lock_guard lk(heard.m);
    for (const auto& [time, at] : drawn) {
      if (time <= 0) continue;  // the first page of the run, drawn at once
      // The mark whose clock first reached the unit's time.
      const auto it = std::find_if(heard.ticks.begin(), heard.ticks.end(), [&](const auto& h) {
        return h.first * s.MsPerTick >= time - 1e-6;
      });
      if (it == heard.ticks.end()) continue;
      delays.push_back(std::chrono::duration<double, std::milli>(at - it->second).count());
    }
  }
  ASSERT_GE(delays.size(), 20u) << "units drawn: " << drawn.size() << ", last at " << lastTime;
  std::sort(delays.begin(), delays.end());
  const double median = delays[delays.size() / 2];
  const double p99 = delays[std::min(delays.size() - 1, size_t(double(delays.size()) * 0.99))];
  std::printf("highlight delay over %zu units: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              delays.size(), median, p99, delays.back());
  // The recording notification runs right after the program's own, on the same thread; on a
  // loaded machine the window can draw in between, a few milliseconds "early".
  EXPECT_GE(delays.front(), -5.0) << "a unit was drawn before it was heard";
  // Loose bounds: the goal (median 5 ms, p99 16 ms) is measured, not enforced, here.
  EXPECT_LT(median, 50.0);
  EXPECT_LT(p99, 200.0);
}

TEST_F(Highlight, FirstSongOfTheRunShowsItsFirstPageAtOnceTheNextOnlyWhenDue) {
  const QString song = writeMidi("late.mid", [] {
    quorvel::testing::Track t;
    t.tempo(0, 500000);
    for (const char* w : {"\\One ", "two ", "\\Three ", "four ", "\\Five ", "six "})
      t.meta(w[1] == 'O' ? 1920 : 240, 0x05, w);  // the first syllable two seconds in
    t.end(480);
    return quorvel::testing::smfFile(0, 480, {t});
  }());
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    loadSong(song);
    QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
    runLoop(300);
    const bool blank = c().Picture3->image() == [&] {
      QImage img(c().Picture3->image().size(), c().Picture3->image().format());
      img.fill(c().Picture3->backgroundColor());
      return img;
    }();
    EXPECT_EQ(blank, run == 1) << "first page before the first syllable";
    EXPECT_TRUE(k().display.ClockStarted());
    QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  }
}

TEST_F(Highlight, ScreenshotWithALineHalfSung) {
  loadSong(quorvel::testing::demoSong());
  PlayerState& s = state();
  // Stop the clock at a syllable in the middle of a line: red up to it, black after it.
  int32_t wanted = -1;
  for (size_t i = 1; i + 1 < s.Lyrics.Units.size(); ++i) {
    const LyricEvent& e = s.Lyrics.Units[i];
    const QString line = s.Lyrics.Lines.value(e.Line);
    if (e.Line >= 1 && e.Column > 2 && e.Column + e.Length + 3 < characterCount(line)) {
      wanted = int32_t(i);
      break;
    }
  }
  ASSERT_GT(wanted, 0);
  bool reached = false;
  k().display.onDrawn = [&](const HighlightStep& step) {
    if (step.Unit == wanted) {
      reached = true;
      c().Timer1->stop();
    }
  };
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  ASSERT_TRUE(runEventsUntil([&] { return reached; }, 30000));
  k().display.onDrawn = nullptr;
  runLoop(50);

  const QImage pane = c().Picture3->image();
  const int16_t line = s.Lyrics.Units[size_t(wanted)].Line;
  const int y = (line % 4) < 2 ? ((line % 2) ? 70 : 40) : ((line % 2) ? 160 : 130);
  const QRect row(0, y, pane.width(), 32);
  EXPECT_TRUE(hasPixel(pane, row, QColor(255, 0, 0))) << "no sung part";
  EXPECT_TRUE(hasPixel(pane, row, QColor(0, 0, 0))) << "no unsung part";
  EXPECT_TRUE(hasPixel(pane, QRect(0, 0, pane.width(), pane.height()), QColor(255, 255, 255)))
      << "no next lines";

  const QString png =
      QString::fromStdString((quorvel::testing::artifactsDir() / "karaoke.png").string());
  ASSERT_TRUE(app->window().grab().save(png));
  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
}

// A drawing that fails shows its box once with the error's number and text and where it
// happened; the pane is drawn afresh at the next unit.
TEST_F(Highlight, AFailedDrawingShowsItsBoxAndTheNextUnitIsDrawn) {
  loadSong(writeMidi("six.mid", songOf(3.0, 6)));
  int calls = 0;
  k().display.onDrawn = [&](const HighlightStep&) {
    if (++calls == 1) throw std::runtime_error("pane lost");
  };
  dialogs.clearRecord();
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  ASSERT_TRUE(runEventsUntil([&] { return calls >= 3; }, 5000));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("5\r\npane lost\r\nsub: TypeItX5"));
  EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Quorvel Multitrack Recorder"));
  EXPECT_EQ(drawingErrorText(7, QStringLiteral("Out of memory")),
            QStringLiteral("7\r\nOut of memory\r\nsub: TypeItX5"));
}

// A MIDI song's lyric clock moves only at its marks: between them the window does not wake
// at every frame, and each mark still lights its unit.
TEST_F(Highlight, BetweenMarksTheFrameClockRests) {
  loadSong(quorvel::testing::demoSong());
  PlayerState& s = state();
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  // Past the first page (the units before the first mark) and into the singing.
  ASSERT_TRUE(runEventsUntil([&] { return s.SyncTick.load() > 0 && s.NextUnit > 10; }, 15000));
  int ticks = 0;
  const QMetaObject::Connection counting =
      QObject::connect(c().Timer1, &QTimer::timeout, [&] { ++ticks; });
  const int32_t unitBefore = s.NextUnit;
  runLoop(2000);
  QObject::disconnect(counting);
  // The demo sings a unit every 600 ms.
  EXPECT_GE(s.NextUnit, unitBefore + 2) << "the marks heard lit no units";
  // At the frame rate this would be about 120.
  EXPECT_LE(ticks, 8) << "units lit meanwhile: " << s.NextUnit - unitBefore;
  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  EXPECT_EQ(c().Timer1->interval(), LyricsDisplay::frameIntervalMs()) << "the next play waits";
}
