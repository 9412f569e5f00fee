// The level window: the bar of the input's level, its own capture while it is open, the
// recording-level slider, and what its faults end.
#include "window/context/forms/level_window.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "effects/level_bar.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song_files.h"
#include "window/effects/metering.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// Rows of the picture's middle column that the bar covers.
int barRows(const QImage& p) {
  int n = 0;
  // A pixel counts as bar when it differs from black, so the tests paint the picture red first: a
  // pixel the drawing skipped stays red and spoils the expected number of rows.
  for (int y = 0; y < p.height(); ++y) n += p.pixelColor(p.width() / 2, y) != Qt::black;
  return n;
}

// 30000 in the low word fills the picture: 15000 gives 192 * 15000 / 30000 = 96 rows, and 32768
// would give about 210 and is cut to 192. The last case is the value BASS_ChannelGetLevel returns
// on failure. Its low word is 65535, yet it must leave the picture empty instead of drawing a full
// bar.
TEST(LevelBar, TheLeftChannelsLevelRisesFromTheBottomAndReachesTheTopAt30000) {
  struct Case {
    DWORD level;
    int rows;
  };
  // A picture 192 pixels high; the right channel (high word) is not shown.
  for (const Case& k : {Case{15000, 96}, Case{0, 0}, Case{30000, 192}, Case{32768, 192},
                        Case{0x7fff0000, 0}, Case{~DWORD{0}, 0}}) {
    SCOPED_TRACE(k.level);
    QImage p(40, 192, QImage::Format_RGB32);
    p.fill(Qt::red);
    drawLevelBar(p, k.level, Qt::black, Qt::yellow, QColor(173, 216, 230));
    EXPECT_EQ(barRows(p), k.rows);
    if (k.rows) {
      EXPECT_EQ(p.pixelColor(20, 191), QColor(173, 216, 230));
    }
  }
  EXPECT_DOUBLE_EQ(levelBarTop(15000, 192), 96.0);
  // 192 - 32768 * 192 / 30000 is about -17.7: the function does not clamp, so whoever draws from
  // it must accept a top above the picture.
  EXPECT_LT(levelBarTop(32768, 192), 0.0) << "past the top";
}

TEST(LevelWindowPlace, BesideTheMainWindowWhenTheScreenHasRoomElseOverItsSparePart) {
  const QSize level(132, 240);
  // A QRect made from two corner points includes both, so this part is 412 by 249 pixels and ends
  // before x = 532 and y = 429.
  const QRect spare(QPoint(120, 180), QPoint(531, 428));
  struct Case {
    const char* name;
    QRect screen, main;
    QPoint at;
  };
  // The gap beside the main window is 8 pixels: on the right 100 + 1064 + 8 = 1172, on the left
  // 200 - 8 - 132 = 60. A window that would hang below the screen is raised to 900 - 240 = 660.
  // With no room beside, its right and bottom edges meet those of the spare part: 532 - 132 = 400
  // and 429 - 240 = 189.
  for (const Case& k : {
           Case{"room on the right", {0, 0, 1920, 1080}, {100, 50, 1064, 760}, {1172, 50}},
           Case{"room on the left only", {0, 0, 1280, 900}, {200, 50, 1064, 760}, {60, 50}},
           Case{"kept on the screen", {0, 0, 1920, 900}, {100, 700, 1064, 760}, {1172, 660}},
           Case{"on a second screen", {1280, 0, 1920, 1080}, {1380, 50, 1064, 760}, {2452, 50}},
           Case{"no room beside", {0, 0, 1280, 900}, {108, 84, 1064, 733}, {400, 189}},
       }) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(levelWindowPlace(k.screen, k.main, level, spare), k.at);
  }
  // A spare part lower than the window: it keeps to the part's top.
  EXPECT_EQ(levelWindowPlace({0, 0, 1280, 900}, {108, 84, 1064, 733}, level,
                             QRect(QPoint(120, 180), QPoint(531, 300))),
            QPoint(400, 180));
}

class LevelWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    meter = &app->metering().level;
  }
  // The song is freed before the base fixture goes. A test that frees it earlier must zero
  // `playing`, or the handle would be freed a second time here.
  void TearDown() override {
    if (playing) BASS_StreamFree(playing);
    WindowFixture::TearDown();
  }
  // A song playing on the null output, as the play buttons leave PlayChannel.
  void playASong() {
    const QString wav = path("song.wav");
    writeWav(wav, 5.0);
    // No BASS_STREAM_DECODE among the flags: a decoding channel cannot be played, and the fault
    // cases need one that is really playing.
    playing = BASS_StreamCreateFile(FALSE, wav.toUtf8().constData(), 0, 0, 0);
    ASSERT_NE(playing, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(playing, FALSE));
    state().PlayChannel = playing;
  }

  LevelMeter* meter = nullptr;
  HSTREAM playing = 0;
};

TEST_F(LevelWindowTest, TheMicrophoneButtonOpensItWithItsOwnCaptureUntilItIsClosed) {
  frmLiveSpec& form = meter->form();
  controls().CmdMicro->click();
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Level");
  EXPECT_TRUE(form.tmrLiveSpec->isActive());
  const HRECORD first = meter->LevelRecChannel();
  EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_PLAYING);
  EXPECT_TRUE(dialogs.messages().empty());

  // The null input is silent: the tick draws no bar.
  ui::PictureBox* bar = form.picVUMeter[1];
  // Red makes a missing repaint visible: the whole column would then count as bar.
  bar->image().fill(Qt::red);
  meter->tmrLiveSpec_Timer();
  EXPECT_EQ(barRows(bar->image()), 0);

  // The slider's top is full level; the level follows the slider only when it moves.
  float volume = -1;
  BASS_RecordGetInput(state().RecInputIndex, &volume);
  EXPECT_FLOAT_EQ(volume, 1.0f) << "opening the window changed the level";
  // The slider counts downwards from full level, so 20 gives 1 - 20 / 100 = 0.8.
  form.sldEQR[0]->setValue(20);
  BASS_RecordGetInput(state().RecInputIndex, &volume);
  EXPECT_FLOAT_EQ(volume, 0.8f);

  // Shown again while open: the same capture.
  ctx().subsystems.levelWindow().showLevelWindow();
  EXPECT_EQ(meter->LevelRecChannel(), first);

  form.close();
  EXPECT_FALSE(form.tmrLiveSpec->isActive());
  // BASS answers STOPPED for a freed handle too, so this holds whichever way the capture was
  // ended.
  EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_STOPPED);

  controls().CmdMicro->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_NE(meter->LevelRecChannel(), first);
  EXPECT_EQ(BASS_ChannelIsActive(meter->LevelRecChannel()), BASS_ACTIVE_PLAYING);
  QDir().mkpath(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts"));
  form.grab().save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/level-window.png"));
}

TEST_F(LevelWindowTest, TheMicrophoneButtonClosesItAgainUnlessATakeIsArmed) {
  frmLiveSpec& form = meter->form();
  controls().CmdMicro->click();
  ASSERT_TRUE(form.isVisible());
  // Read before the closing click, so that this same capture can be checked once the window is
  // gone.
  const HRECORD capture = meter->LevelRecChannel();
  controls().CmdMicro->click();
  EXPECT_FALSE(form.isVisible()) << "a second click closes it";
  EXPECT_FALSE(form.tmrLiveSpec->isActive());
  EXPECT_EQ(BASS_ChannelIsActive(capture), BASS_ACTIVE_STOPPED);

  // Armed, the take keeps its meter whatever the button says.
  dialogs.chooseFile(demoSong());
  app->karaoke().loading.CmdCarica_Click();
  controls().CmdRec->click();
  ASSERT_TRUE(state().RecordArmed);
  ASSERT_TRUE(form.isVisible()) << "arming opens it";
  controls().CmdMicro->click();
  EXPECT_TRUE(form.isVisible()) << "closed under an armed take";
  EXPECT_TRUE(form.tmrLiveSpec->isActive());
}

TEST_F(LevelWindowTest, AFaultEndsTheProgramUnlessASongPlaysOrRecords) {
  enum class Take { None, Playing, Recording };
  struct Case {
    const char* name;
    bool wrongVersion;
    Take take;
    bool programEnds;
  };
  const QString versionText = "An incorrect version of BASS.DLL was loaded";
  // Code 8 is BASS_ERROR_INIT, which the BASS_RecordFree below provokes. That call also ends a
  // running recording, so the capture fault is not paired with Take::Recording.
  const QString captureText = "Can't start recording\r\n\r\nerror code: 8";
  for (const Case& k : {Case{"version, idle", true, Take::None, true},
                        Case{"version, playing", true, Take::Playing, false},
                        Case{"version, recording", true, Take::Recording, false},
                        Case{"capture, idle", false, Take::None, true},
                        Case{"capture, playing", false, Take::Playing, false}}) {
    SCOPED_TRACE(k.name);
    dialogs.clearRecord();
    ended.clear();
    LevelMeter level(ctx(), k.wrongVersion ? 0x02030000 : BASS_GetVersion());
    if (k.take == Take::Playing) {
      // An ASSERT inside the helper returns from the helper alone; this wrapper ends the test as
      // well.
      ASSERT_NO_FATAL_FAILURE(playASong());
    }
    if (k.take == Take::Recording) {
      state().RecChannel = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);
      ASSERT_NE(state().RecChannel.load(), 0u);
    }
    // Without a recording device the capture cannot start (the library is not initialised).
    if (!k.wrongVersion) BASS_RecordFree();

    level.showLevelWindow();

    // Fatal, because the next line indexes the first message.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const ui::MessageRequest& m = dialogs.messages()[0];
    if (k.wrongVersion) {
      EXPECT_EQ(m.text, versionText);
      EXPECT_EQ(m.icon, ui::MsgIcon::Critical);
      EXPECT_EQ(m.title, ui::kDefaultTitle);
    } else {
      EXPECT_EQ(m.text, captureText);
      EXPECT_EQ(m.icon, ui::MsgIcon::Exclamation);
      EXPECT_EQ(m.title, "Error");
    }
    EXPECT_FALSE(level.form().isVisible());
    EXPECT_FALSE(level.loaded());
    EXPECT_EQ(ended, k.programEnds ? std::vector<int>{1} : std::vector<int>{});

    if (!k.wrongVersion) {
      ASSERT_TRUE(BASS_RecordInit(0));
    }
    // The cases share one state, so the handles are cleared for the next one. Zeroing `playing`
    // also keeps TearDown from freeing the stream again.
    if (playing) BASS_StreamFree(playing);
    playing = 0;
    state().PlayChannel = 0;
    BASS_ChannelStop(state().RecChannel.exchange(0));
  }
}

}  // namespace
}  // namespace quorvel::testing
