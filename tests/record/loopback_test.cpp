// A take on the real devices (a PulseAudio null sink in CI): the backing's clicks, played
// to the sink and recorded back from its monitor as the voice, line up in BackingTrack.WAV
// and vocaltrack.wav.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// How far each voice click lies from its backing click, in frames; empty when the clicks
// did not come back.
std::vector<int64_t> clickOffsets(const WavFile& backing, const WavFile& voice) {
  const auto b = onsets(backing), v = onsets(voice);
  std::vector<int64_t> offsets;
  if (b.size() < 6 || v.size() < 5) return offsets;
  for (int64_t at : v) {
    if (at < 22050) continue;  // the first click may fall before the voice begins
    const auto near = std::min_element(b.begin(), b.end(), [&](int64_t x, int64_t y) {
      return std::llabs(x - at) < std::llabs(y - at);
    });
    offsets.push_back(at - *near);
  }
  return offsets;
}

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
  // A sound server starved by a busy machine slips a take now and then by frames our
  // layer never sees; a fault of the recorder's alignment shows in every take.
  std::string faults;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(recordTake(song, 4.0));
    const WavFile backing = take("BackingTrack.WAV");
    const WavFile voice = take("vocaltrack.wav");
    ASSERT_TRUE(backing.opened);
    ASSERT_TRUE(voice.opened);
    const std::vector<int64_t> offsets = clickOffsets(backing, voice);
    const bool lined =
        offsets.size() >= 4 &&
        std::all_of(offsets.begin(), offsets.end(), [](int64_t d) { return std::llabs(d) <= 88; });
    if (lined) return;
    faults += "\ntake " + std::to_string(attempt + 1) + ":";
    if (offsets.empty()) faults += " the clicks did not come back from the monitor";
    for (int64_t d : offsets) faults += " " + std::to_string(d);
  }
  ADD_FAILURE() << "voice clicks against the backing's, in frames (monitor lead " << lead
                << " ms):" << faults;
}

}  // namespace
}  // namespace quorvel::testing
