// The engine sleeps while nothing changes, and a change is heard soon after it is made.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_util.h"
#include "platform/audio/engine/testing.h"

namespace {
using namespace audiotest;
namespace at = quorvel::audio::testing;

// Times the threads of this process went to sleep (voluntary context switches), all added.
long sleepsOfProcess() {
  long total = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string key;
    long value = 0;
    while (f >> key) {
      if (key == "voluntary_ctxt_switches:" && f >> value) total += value;
    }
  }
  closedir(d);
  return total;
}

// Wake-ups a second of the whole process over `seconds`; the test's own thread sleeps once.
double wakeupsPerSecond(double seconds) {
  const long before = sleepsOfProcess();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return double(sleepsOfProcess() - before - 1) / seconds;
}

TEST(AudioWakeups, TheEngineSleepsWhileNothingPlaysAndWakesLittleWhileASongPlays) {
  NullDevice dev;
  const auto song = writeWav("quiet_song.wav", sine(440, 6.0));
  const HSTREAM s = BASS_StreamCreateFile(0, song.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  // A song loaded and stopped: the update, dispatch and device threads all wait (the
  // bound leaves room for a sanitizer's own thread).
  const double idle = wakeupsPerSecond(1.0);
  EXPECT_LT(idle, 20.0) << "idle";
  // Playing: about one wake of the device and one of the update thread per 10 ms.
  ASSERT_TRUE(BASS_ChannelPlay(s, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double playing = wakeupsPerSecond(2.0);
  EXPECT_LT(playing, 300.0) << "playing";
  ASSERT_TRUE(BASS_ChannelStop(s));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(wakeupsPerSecond(1.0), 20.0) << "stopped again";
  std::printf("wake-ups a second: %.0f idle, %.0f playing\n", idle, playing);
  BASS_StreamFree(s);
}

// Each block the update thread hands the device: where it lies in the output, when it
// was rendered, and how loud it is.
struct Block {
  uint64_t index;
  int64_t renderedNs;
  float peak;
};
struct Blocks {
  std::mutex m;
  std::vector<Block> list;
  static void take(const float* stereo, size_t frames, void* user) {
    auto* self = static_cast<Blocks*>(user);
    float peak = 0;  // of the last frames: a volume ramp has ended there
    for (size_t i = 2 * frames - 8; i < 2 * frames; ++i)
      peak = std::max(peak, std::fabs(stereo[i]));
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::lock_guard lk(self->m);
    self->list.push_back({at::outputWrittenFrames(), now, peak});
  }
};

// From the call that turns a tone down to the moment the quiet reaches the ear, on the null
// device's clock; nullopt when the device ran dry meanwhile (a busy machine).
std::optional<double> volumeChangeToEarMs(HSTREAM s) {
  Blocks blocks;
  const uint64_t runsBefore = at::outputUnderruns();
  at::tapOutput(&Blocks::take, &blocks);
  EXPECT_TRUE(BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 1.0f));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int64_t changed = std::chrono::steady_clock::now().time_since_epoch().count();
  EXPECT_TRUE(BASS_ChannelSetAttribute(s, BASS_ATTRIB_VOL, 0.0f));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  at::tapOutput(nullptr);
  uint64_t quietAt = ~uint64_t{0};
  for (const Block& b : blocks.list)
    if (b.renderedNs > changed && b.peak < 0.01f) {
      quietAt = b.index;  // the block the volume ramps down in
      break;
    }
  EXPECT_NE(quietAt, ~uint64_t{0}) << "the tone never went quiet";
  int64_t heard = 0;
  // The output knows when an index was heard once it has played a second past it.
  EXPECT_TRUE(waitFor([&] { return (heard = at::heardTimeOfOutputIndex(quietAt)) != 0; }, 20000));
  if (at::outputUnderruns() != runsBefore) return std::nullopt;
  return double(heard - changed) / 1e6;
}

TEST(AudioLatency, AVolumeChangeIsHeardWithin30ms) {
  NullDevice dev;
  const auto song = writeWav("quick_song.wav", sine(440, 30.0));
  const HSTREAM s = BASS_StreamCreateFile(0, song.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(s, 0));
  // A pass in which the machine starved the device says nothing about the lead: again.
  std::optional<double> ms;
  for (int pass = 0; pass < 5 && !ms; ++pass) ms = volumeChangeToEarMs(s);
  ASSERT_TRUE(ms.has_value()) << "the device ran dry in every pass";
  std::printf("volume change heard after %.1f ms\n", *ms);
  EXPECT_LT(*ms, 30.0);
  EXPECT_GT(*ms, 0.0);
  BASS_StreamFree(s);
}

TEST(AudioLatency, ADeviceLeftWithNothingToPlayIsCounted) {
  NullDevice dev;
  const auto song = writeWav("stall_song.wav", sine(440, 3.0));
  const HSTREAM s = BASS_StreamCreateFile(0, song.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  static std::atomic<int> stalls{0};
  stalls = 1;
  // A DSP that holds the render up once, for longer than everything rendered ahead.
  auto stall = [](HDSP, DWORD, void*, DWORD, void*) {
    if (stalls.fetch_sub(1) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(120));
  };
  const uint64_t before = at::outputUnderruns();
  ASSERT_TRUE(BASS_ChannelPlay(s, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_NE(BASS_ChannelSetDSP(s, stall, nullptr, 0), 0u);
  EXPECT_TRUE(waitFor([&] { return at::outputUnderruns() > before; }, 5000));
  BASS_StreamFree(s);
}

}  // namespace

namespace {
TEST(AudioEncoding, ADiskThatStallsDoesNotStopTheSongPlaying) {
  NullDevice dev;
  const auto song = writeWav("stalled_disk_song.wav", sine(440, 5.0));
  const HSTREAM s = BASS_StreamCreateFile(0, song.c_str(), 0, 0, 0);
  ASSERT_NE(s, 0u);
  // Standard output made a pipe nobody reads: the writes stall once its 64 KiB are full.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(stdout);
  const int savedOut = dup(1);
  dup2(fds[1], 1);
  const HENCODE enc =
      BASS_Encode_Start(s, "-", BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT, nullptr, nullptr);
  const bool played = BASS_ChannelPlay(s, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double heard = BASS_ChannelBytes2Seconds(s, BASS_ChannelGetPosition(s, BASS_POS_BYTE));
  // The reader comes: the stalled writes go through, and the writer can finish.
  std::thread reader([fd = fds[0]] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  });
  BASS_ChannelStop(s);
  BASS_Encode_Stop(enc);
  dup2(savedOut, 1);
  close(savedOut);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  ASSERT_NE(enc, 0u);
  ASSERT_TRUE(played);
  EXPECT_GT(heard, 1.0) << "the song stopped when the disk did";
  BASS_StreamFree(s);
}
}  // namespace
