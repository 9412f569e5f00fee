#pragma once
// What the window hands the output device (master volume applied), captured through the
// audio layer's test tap, and a song played in the window to get it.
#include <QString>
#include <mutex>
#include <vector>

#include "model/song_kind.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "window_fixture.h"

namespace quorvel::testing {

// What the update thread gives the device, master volume applied.
class OutputCapture {
 public:
  OutputCapture() { audio::testing::tapOutput(&OutputCapture::take, this); }
  ~OutputCapture() { audio::testing::tapOutput(nullptr); }
  void clear() {
    std::lock_guard lk(m_);
    samples_.clear();
  }
  std::vector<float> samples() {
    std::lock_guard lk(m_);
    return samples_;
  }

 private:
  static void take(const float* stereo, size_t frames, void* user) {
    auto* self = static_cast<OutputCapture*>(user);
    std::lock_guard lk(self->m_);
    self->samples_.insert(self->samples_.end(), stereo, stereo + 2 * frames);
  }
  std::mutex m_;
  std::vector<float> samples_;
};

class HeardWindowFixture : public WindowFixture {
 protected:
  // Loads `song` as `quorvel FILE` does and plays it for at most `seconds` (to its end when
  // it is shorter); what the device was given.
  std::vector<float> playInWindow(const QString& song, double seconds) {
    Controls& c = controls();
    app->karaoke().loading.loadFile(song);
    const bool midi = songKind(song) == SongKind::Midi;
    ui::Button* play = midi ? c.Cmd_play : c.CmdPlw;
    EXPECT_TRUE(play->isEnabled()) << "the song did not load";
    capture.clear();
    play->click();
    const size_t want = size_t(seconds * 44100) * 2;
    runEventsUntil(
        [&] {
          return capture.samples().size() >= want ||
                 BASS_ChannelIsActive(state().PlayChannel) == BASS_ACTIVE_STOPPED;
        },
        int(seconds * 1000) + 30000);
    (midi ? c.Cmd_Stop : c.CmdStw)->click();
    std::vector<float> got = capture.samples();
    if (got.size() > want) got.resize(want);
    return got;
  }

  OutputCapture capture;
};

}  // namespace quorvel::testing
