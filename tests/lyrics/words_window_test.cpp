// The words window: shown filling a screen and hidden by the Karaoke button and F11, the
// lyrics pane's page again at the window's size, a window of its own by a double click.
#include "window/lyrics/words_window.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include "pane_ink.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"
#include "window/lyrics/lyrics_outputs.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

class WordsWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
    words = &app->lyricsOutputs().words;
  }
  frmWordsFullScreen& form() { return words->form(); }
  int sungPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == ctx().lyricsLook.SungColor;
    return n;
  }
  WordsWindow* words = nullptr;
};

TEST_F(WordsWindowTest, TheKaraokeButtonAndF11ShowAndHideIt) {
  ASSERT_TRUE(controls().CmdKara->isVisible()) << "the button is in view";
  EXPECT_EQ(form().objectName(), "frmWordsFullScreen");
  controls().CmdKara->click();
  EXPECT_TRUE(form().isVisible());
  controls().CmdKara->click();
  EXPECT_FALSE(form().isVisible());

  // Shortcuts work in the active window, as the singer's is.
  QApplication::setActiveWindow(&app->window());
  QTest::keyClick(&app->window(), Qt::Key_F11);
  EXPECT_TRUE(form().isVisible()) << "F11 on the main window";
  QApplication::setActiveWindow(&form());
  QTest::keyClick(&form(), Qt::Key_F11);
  EXPECT_FALSE(form().isVisible()) << "F11 on the words window";

  // The hidden FullScreen button says whether the Karaoke button acts.
  controls().cmdKaraokeWindowShow->setEnabled(false);
  controls().CmdKara->click();
  EXPECT_FALSE(form().isVisible());
}

TEST_F(WordsWindowTest, ShowsThePanesPageAtItsOwnSizeAndFollowsAClear) {
  dialogs.chooseFile(demoSong());
  app->karaoke().loading.CmdCarica_Click();
  controls().CmdKara->click();
  ASSERT_TRUE(form().isVisible());
  // The pane is wider than any screen is: its width fills the window's.
  EXPECT_EQ(form().size(), form().screen()->geometry().size());
  EXPECT_DOUBLE_EQ(form().paneRect().width(), form().width());
  const double scale = form().paneRect().width() / kLyricsPaneSize.width();
  controls().Cmd_play->click();
  const QImage& pane = controls().Picture3->image();
  ASSERT_TRUE(runEventsUntil([&] { return sungPixels(pane) > 200; }, 15000))
      << "nothing sung in the lyrics pane";
  runEventsFor(50);
  const int inPane = sungPixels(pane);
  const QImage shown = form().grab().toImage();
  const int inWindow = sungPixels(shown);
  // The same page at the window's scale: about its square times the pixels of the sung part.
  EXPECT_GT(inWindow, 0.75 * scale * scale * inPane) << inPane << " in the pane";
  EXPECT_LT(inWindow, 1.25 * scale * scale * inPane) << inPane << " in the pane";
  QDir().mkpath(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts"));
  shown.save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/words-window.png"));

  controls().Cmd_Stop->click();
  controls().Picture3->clear();
  runEventsFor(50);
  EXPECT_EQ(sungPixels(form().grab().toImage()), 0) << "the pane was cleared";
}

TEST_F(WordsWindowTest, ADoubleClickMakesItAWindowAndBackAndEscapeLeavesIt) {
  controls().CmdKara->click();
  ASSERT_TRUE(form().isVisible());
  EXPECT_TRUE(form().isFullScreen());
  QTest::mouseDClick(&form(), Qt::LeftButton);
  EXPECT_FALSE(form().isFullScreen());
  EXPECT_LT(form().height(), form().screen()->geometry().height()) << "a window of its own";
  QTest::mouseDClick(&form(), Qt::LeftButton);
  EXPECT_TRUE(form().isFullScreen());
  EXPECT_EQ(form().geometry(), form().screen()->geometry());
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full screen" : "a window");
    if (!full) {
      controls().CmdKara->click();
      QTest::mouseDClick(&form(), Qt::LeftButton);
    }
    ASSERT_TRUE(form().isVisible());
    QTest::keyClick(&form(), Qt::Key_Escape);
    EXPECT_FALSE(form().isVisible()) << "Escape leaves it";
  }
}

TEST(WordsWindowPixelArt, ACdgScreenIsEnlargedInWholeBlocksWhenTheyFillTheScreen) {
  const QSize cdg(300, 216);
  struct Case {
    QSize area;
    QRect shown;
  };
  for (const Case& k : {
           Case{{1920, 1080}, {210, 0, 1500, 1080}},  // five times, exactly
           Case{{1280, 900}, {40, 18, 1200, 864}},    // four times: 96% of what fits
           Case{{1024, 768}, {0, 15, 1024, 737}},     // three times would be 84%: all it can
           Case{{609, 305}, {92, 0, 424, 305}},       // the pane itself
           Case{{200, 100}, {30, 0, 139, 100}},       // smaller than the screen
       }) {
    SCOPED_TRACE(k.area.width());
    EXPECT_EQ(pixelArtRect(cdg, k.area), k.shown);
  }
  EXPECT_TRUE(pixelArtRect(cdg, {}).isEmpty());
}

TEST(WordsWindowPage, ALineTooWideIsDrawnInPiecesAsInThePane) {
  // Twice the pane's size: each piece at twice its width in the pane, all inside the window.
  const LyricsRenderer r;
  const LyricTimeline tl = wordTimeline(
      {"FIRST", "WE SING UNDER THE STARS TONIGHT AND THE MOON IS BRIGHT ABOVE US ALL", "LAST"});
  ASSERT_EQ(r.pieces(tl, 2).size(), 3u);
  // MOON, on the second piece: the second and third pieces are the pair sung.
  const LyricEvent& unit = *std::find_if(tl.Units.begin(), tl.Units.end(),
                                         [](const auto& e) { return e.Text == "MOON "; });
  const QImage pane = r.TypeItX5Pic(tl, 2, unit.Text, unit.Column);

  frmWordsFullScreen form;
  form.resize(kLyricsPaneSize * 2);
  HighlightStep step;
  step.Text = unit.Text;
  step.Column = unit.Column;
  step.Line = 2;
  form.showPage(&r, &tl, step);
  const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), kLyricsPaneSize * 2);
  shown.save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/words-window-wrapped.png"));
  const auto lay = r.layout(tl, 2, unit.Text, unit.Column);
  EXPECT_EQ(lay[1].Start, r.pieces(tl, 2)[2].Start) << "the third piece below the second";
  for (const LyricsRenderer::Slot& s : lay) {
    if (s.Text.isEmpty()) continue;
    SCOPED_TRACE(s.Text.toStdString());
    const Ink inPane = inkIn(pane, band(s.Y), r.colors().Background);
    const auto rows = band(s.Y);
    const Ink inWindow = inkIn(shown, {2 * rows.first, 2 * rows.second}, r.colors().Background);
    EXPECT_NEAR(inWindow.left, 2 * inPane.left, 3);
    EXPECT_NEAR(inWindow.right, 2 * inPane.right, 3);
    EXPECT_LT(inWindow.right, shown.width() - 1);
  }
}

}  // namespace
}  // namespace quorvel::testing
