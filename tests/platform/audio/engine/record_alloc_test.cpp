// The recording thread allocates nothing per block: two captures running from the null
// input, heap allocations counted on every thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "alloc_counter.h"
#include "audio_test_util.h"
#include "platform/audio/engine/testing.h"

using namespace std::chrono_literals;

TEST(AudioRecordAlloc, NoAllocationPerBlockWhileCapturing) {
  quorvel::audio::testing::useNullInput(true, 4.0);
  ASSERT_TRUE(BASS_RecordInit(-1));
  std::atomic<int> blocks[2]{};
  auto proc = [](HRECORD, const void*, DWORD, void* user) -> BOOL {
    ++*static_cast<std::atomic<int>*>(user);
    return TRUE;
  };
  const HRECORD a = BASS_RecordStart(44100, 2, 0, proc, &blocks[0]);
  const HRECORD b = BASS_RecordStart(44100, 2, 0, proc, &blocks[1]);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  std::this_thread::sleep_for(200ms);  // the thread's first blocks
  const int before = blocks[0];
  const long counted = quorvel::testing::allocationCount();
  quorvel::testing::setAllocationCounting(true);
  std::this_thread::sleep_for(600ms);
  quorvel::testing::setAllocationCounting(false);
  EXPECT_EQ(quorvel::testing::allocationCount() - counted, 0);
  EXPECT_GT(blocks[0] - before, 60);  // 20 ms blocks four times as fast: ~120 in 0.6 s
  EXPECT_GT(blocks[1].load(), 60);
  EXPECT_TRUE(BASS_RecordFree());
  quorvel::audio::testing::useNullInput(false);
}
