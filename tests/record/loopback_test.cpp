// A take on the real devices (a PulseAudio null sink in CI): the backing's clicks, played
// to the sink and recorded back from its monitor as the voice, line up in BackingTrack.WAV
// and vocaltrack.wav.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "song_files.h"
#include "wav_reader.h"
#include "window/context/controls.h"
#include "window/record/voice_recording.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// A 1 ms burst every half second: an onset sharp to the sample.
float burst(int64_t i, int) {
  return i % 22050 < 44 ? 0.7f : 0.0f;
}

// Where each burst begins: the first frame above a low level after a quiet gap (the monitor
// hears the backing at the player's volume, so the voice's bursts are quieter).
std::vector<int64_t> onsets(const WavFile& w) {
  const std::vector<float> left = w.channel(0);
  std::vector<int64_t> at;
  int64_t quietSince = -100000;
  for (size_t i = 0; i < left.size(); ++i) {
    if (std::fabs(left[i]) > 0.03f) {
      if (int64_t(i) - quietSince > 4410) at.push_back(int64_t(i));
      quietSince = int64_t(i);
    }
  }
  return at;
}

// What the null sink's monitor skips: it hears the mix before the sink's own delay, where
// a microphone in front of a speaker hears it after. The sink states its delay.
double monitorLeadMs() {
  QProcess p;
  p.start("pactl", {"list", "sinks"});
  if (!p.waitForFinished(5000)) return 0;
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  const auto m = QRegularExpression(R"(Latency: \d+ usec, configured (\d+) usec)").match(text);
  return m.hasMatch() ? m.captured(1).toDouble() / 1000.0 : 0;
}

class Loopback : public WindowFixture {
 protected:
  // Arms, plays `song` until `seconds` of it were heard, stops, and leaves the take's WAVs.
  void recordTake(const QString& song, double seconds) {
    dialogs.chooseFile(song);
    app->karaoke().loading.CmdCarica_Click();
    Controls& c = controls();
    c.CmdRec->click();
    c.CmdPlw->click();
    const HSTREAM play = state().PlayChannel;
    ASSERT_NE(play, 0u);
    ASSERT_TRUE(runEventsUntil(
        [&] {
          return BASS_ChannelBytes2Seconds(play, BASS_ChannelGetPosition(play, BASS_POS_BYTE)) >=
                 seconds;
        },
        60000));
    dialogs.answer(ui::MsgAnswer::Cancel);
    c.CmdStw->click();
  }
  WavFile take(const char* name) {
    return readWav(QDir(ctx().folder.folder("TKKK")).filePath(name).toStdString());
  }
};

TEST_F(Loopback, ClicksInTheBackingAndInTheVoiceLineUpWithin2ms) {
  outputDevice = 1;
  const double lead = monitorLeadMs();
  // The correction setting is how the singer tells the recorder about such a path.
  ASSERT_TRUE(writeLatencyCorrection(dir.path(), -lead, nullptr));
  ASSERT_NO_FATAL_FAILURE(start());
  if (!audio::testing::usingRealOutput() || !audio::testing::usingRealInput())
    GTEST_SKIP() << "no real output and input device (run scripts/ci-audio.sh)";
  EXPECT_DOUBLE_EQ(app->recording().latencyCorrectionMs(), -lead);
  const QString song = path("clicks.wav");
  writeWav(song, 6.0, burst);
  ASSERT_NO_FATAL_FAILURE(recordTake(song, 4.0));
  const WavFile backing = take("BackingTrack.WAV");
  const WavFile voice = take("vocaltrack.wav");
  ASSERT_TRUE(backing.opened);
  ASSERT_TRUE(voice.opened);
  const auto b = onsets(backing), v = onsets(voice);
  ASSERT_GE(b.size(), 6u);
  ASSERT_GE(v.size(), 5u) << "the clicks did not come back from the monitor";
  int compared = 0;
  for (int64_t at : v) {
    if (at < 22050) continue;  // the first click may fall before the voice begins
    const auto near = std::min_element(b.begin(), b.end(), [&](int64_t x, int64_t y) {
      return std::llabs(x - at) < std::llabs(y - at);
    });
    EXPECT_LE(std::llabs(*near - at), 88) << "voice click at " << at << ", backing at " << *near
                                          << " (monitor lead " << lead << " ms)";
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace quorvel::testing
