// The update loop allocates nothing per block once its channels play: tempo streams with
// DSPs and syncs on the null device, heap allocations counted on every thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "alloc_counter.h"
#include "audio_test_util.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {
void countBlock(HDSP, DWORD, void*, DWORD, void* user) {
  ++*static_cast<std::atomic<int>*>(user);
}
void countSync(HSYNC, DWORD, DWORD, void* user) {
  ++*static_cast<std::atomic<int>*>(user);
}
}  // namespace

TEST(AudioRender, NoAllocationPerBlockOnceTempoStreamsPlay) {
  NullDevice dev;
  const auto path = writeWav("alloc_tone.wav", sine(440, 10.0));
  struct Stream {
    float tempo;
    float pitch;
    HSTREAM h = 0;
    std::atomic<int> blocks{0};
    std::atomic<int> syncs{0};
  };
  Stream streams[] = {{-20.0f, -2.0f}, {0.0f, 0.0f}, {25.0f, 3.0f}};
  for (auto& s : streams) {
    const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(src, 0u);
    s.h = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
    ASSERT_NE(s.h, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(s.h, BASS_ATTRIB_TEMPO, s.tempo));
    ASSERT_TRUE(BASS_ChannelSetAttribute(s.h, BASS_ATTRIB_TEMPO_PITCH, s.pitch));
    // A 16-bit DSP, a queued and a mix-time sync falling inside the counted second, and an
    // END sync that is looked at every block.
    ASSERT_NE(BASS_ChannelSetDSP(s.h, countBlock, &s.blocks, 0), 0u);
    const QWORD at = BASS_ChannelSeconds2Bytes(s.h, 1.0);
    ASSERT_NE(BASS_ChannelSetSync(s.h, BASS_SYNC_POS, at, countSync, &s.syncs), 0u);
    ASSERT_NE(BASS_ChannelSetSync(s.h, BASS_SYNC_POS | BASS_SYNC_MIXTIME, at, countSync, &s.syncs),
              0u);
    ASSERT_NE(BASS_ChannelSetSync(s.h, BASS_SYNC_END, 0, countSync, &s.syncs), 0u);
  }
  for (auto& s : streams) ASSERT_TRUE(BASS_ChannelPlay(s.h, 0));
  std::this_thread::sleep_for(400ms);  // first blocks: buffers, decode-ahead threads

  int blocksBefore[3];
  QWORD posBefore[3];
  for (size_t i = 0; i < 3; ++i) {
    blocksBefore[i] = streams[i].blocks.load();
    posBefore[i] = BASS_ChannelGetPosition(streams[i].h, BASS_POS_BYTE);
  }
  const long before = quorvel::testing::allocationCount();
  quorvel::testing::setAllocationCounting(true);
  std::this_thread::sleep_for(1200ms);
  quorvel::testing::setAllocationCounting(false);
  const long allocations = quorvel::testing::allocationCount() - before;

  EXPECT_EQ(allocations, 0);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The loop did run while counted: about 100 blocks of 512 frames in 1.2 s.
    EXPECT_GT(streams[i].blocks.load() - blocksBefore[i], 60);
    EXPECT_GT(BASS_ChannelGetPosition(streams[i].h, BASS_POS_BYTE), posBefore[i]);
    EXPECT_GE(streams[i].syncs.load(), 2);  // the queued and the mix-time one came
    EXPECT_EQ(BASS_ChannelIsActive(streams[i].h), BASS_ACTIVE_PLAYING);
  }
  for (auto& s : streams) EXPECT_TRUE(BASS_StreamFree(s.h));
}
