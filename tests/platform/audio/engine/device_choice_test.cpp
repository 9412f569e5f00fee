// The output and input chosen by name on a real sound server (two null sinks made here): the
// streams play into and record from the chosen ones, move when the choice changes, and a
// device that is not there, or goes, leaves the default in use.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "audio_test_util.h"
#include "platform/audio/devices/devices.h"
#include "platform/audio/engine/testing.h"

using namespace audiotest;
namespace qa = quorvel::audio;

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct Capture {
  std::mutex m;
  std::vector<float> st;
  float peakSince(size_t from) {
    std::lock_guard lk(m);
    float p = 0;
    for (size_t i = from; i < st.size(); ++i) p = std::max(p, std::fabs(st[i]));
    return p;
  }
  size_t size() {
    std::lock_guard lk(m);
    return st.size();
  }
};

BOOL keep(HRECORD, const void* buf, DWORD len, void* u) {
  auto* c = static_cast<Capture*>(u);
  const auto* s = static_cast<const short*>(buf);
  std::lock_guard lk(c->m);
  for (DWORD i = 0; i < len / 2; ++i) c->st.push_back(s[i] / 32768.0f);
  return 1;
}

class DeviceChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qa::serverDevices()) GTEST_SKIP() << "no sound server (scripts/ci-audio.sh starts one)";
    for (const char* name : {"quorvel_qa", "quorvel_qb"}) {
      const std::string id =
          run(std::string("pactl load-module module-null-sink sink_name=") + name);
      ASSERT_FALSE(id.empty()) << "pactl could not make " << name;
      modules_.push_back(id);
    }
    ASSERT_TRUE(BASS_RecordInit(0));
  }
  void TearDown() override {
    qa::chooseOutputDevice("");
    BASS_Free();
    BASS_RecordFree();
    for (const std::string& m : modules_) run("pactl unload-module " + m);
  }
  void unload(size_t i) {
    run("pactl unload-module " + modules_[i]);
    modules_[i] = "none";
  }
  // A tone that plays for as long as the test needs it.
  HSTREAM tone() {
    const auto path = writeWav("device_choice_1k.wav", sine(1000, 2.0, 0.5));
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(h, 0));
    return h;
  }
  std::vector<std::string> modules_;
};

TEST_F(DeviceChoice, TheChosenOutputAndInputAreUsedAndFollowAChange) {
  ASSERT_TRUE(qa::chooseOutputDevice("quorvel_qb"));
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  if (!qa::testing::usingRealOutput()) GTEST_SKIP() << "no real output device";
  tone();
  EXPECT_TRUE(waitFor([] { return qa::outputDeviceInUse() == "quorvel_qb"; }, 3000))
      << "playing into " << qa::outputDeviceInUse();

  // The monitor of the sink the tone plays into hears it; the other sink's is silent.
  const struct {
    const char* input;
    bool hearsTheTone;
  } cases[] = {{"quorvel_qb.monitor", true}, {"quorvel_qa.monitor", false}};
  Capture cap;
  ASSERT_GE(qa::chooseInputDevice(cases[0].input), 0);
  const HRECORD r = BASS_RecordStart(44100, 2, 0, keep, &cap);
  ASSERT_NE(r, 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_GE(qa::chooseInputDevice(c.input), 0);
    ASSERT_TRUE(waitFor([&] { return qa::inputDeviceInUse() == c.input; }, 3000))
        << "recording from " << qa::inputDeviceInUse();
    // What the server held for the stream before the move comes out first.
    const size_t moved = cap.size();
    ASSERT_TRUE(waitFor([&] { return cap.size() > moved + 2 * 44100; }, 5000));
    const size_t from = cap.size();
    ASSERT_TRUE(waitFor([&] { return cap.size() > from + 44100; }, 5000));
    EXPECT_EQ(cap.peakSince(from) > 0.1f, c.hearsTheTone) << "peak " << cap.peakSince(from);
  }

  // A change while it plays moves the stream.
  ASSERT_TRUE(qa::chooseOutputDevice("quorvel_qa"));
  EXPECT_TRUE(waitFor([] { return qa::outputDeviceInUse() == "quorvel_qa"; }, 3000))
      << "playing into " << qa::outputDeviceInUse();
  const size_t from = cap.size();
  ASSERT_TRUE(waitFor([&] { return cap.size() > from + 44100; }, 5000));
  EXPECT_GT(cap.peakSince(from), 0.1f) << "the tone did not follow to quorvel_qa";
  BASS_ChannelStop(r);
}

TEST_F(DeviceChoice, AMissingDeviceChangesNothingAndAVanishedOneLeavesTheDefault) {
  EXPECT_FALSE(qa::chooseOutputDevice("no_such_sink"));
  EXPECT_EQ(qa::chosenOutputDevice(), "");
  EXPECT_EQ(qa::chooseInputDevice("no_such_source"), -1);

  qa::DeviceWatch watch;
  ASSERT_TRUE(watch.running());
  ASSERT_TRUE(qa::chooseOutputDevice("quorvel_qa"));
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  if (!qa::testing::usingRealOutput()) GTEST_SKIP() << "no real output device";
  const HSTREAM h = tone();
  ASSERT_TRUE(waitFor([] { return qa::outputDeviceInUse() == "quorvel_qa"; }, 3000));
  EXPECT_FALSE(watch.takeChange());

  unload(0);  // the sink goes while the song plays
  EXPECT_TRUE(waitFor([&] { return watch.takeChange(); }, 3000)) << "no word of the removal";
  const std::string fallback = qa::serverDevices()->defaultSink;
  EXPECT_TRUE(waitFor([&] { return qa::outputDeviceInUse() == fallback; }, 3000))
      << "playing into " << qa::outputDeviceInUse() << ", default " << fallback;
  const QWORD at = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  EXPECT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) != at; }, 2000))
      << "the song stopped with its device";
}

}  // namespace
