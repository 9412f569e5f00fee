// Loading a SoundFont and rendering with it start no thread: FluidSynth's OpenMP workers
// would spin on every core after the load.
#include <gtest/gtest.h>

#include "smf_writer.h"
#include "synth_test_util.h"
#include "thread_counter.h"

namespace quorvel::testing {
namespace {

TEST(SynthThreads, SoundFontLoadAndRenderStartNoThread) {
  REQUIRE_SOUNDFONT();
  if (!threadsCounted()) GTEST_SKIP() << "threads are not counted under a sanitizer";
  const int before = threadsStarted();
  const std::vector<FontSlot> fonts = timFont();
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(threadsStarted() - before, 0) << "the load";

  Track notes;
  for (uint32_t i = 0; i < 8; ++i) notes.noteAt(i * 240, i * 240 + 200, uint8_t(60 + i));
  std::shared_ptr<SmfSong> s = song(smfFile(0, 480, {notes.endAt(1920)}));
  ASSERT_TRUE(s);
  MidiSource src(s, 0, fonts);
  RecordingSink sink;
  const std::vector<float> out = renderAll(src, sink);
  EXPECT_GT(out.size(), size_t(2 * 44100));
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.01f) << "the notes were heard";
  EXPECT_EQ(threadsStarted() - before, 0) << "the render";
}

}  // namespace
}  // namespace quorvel::testing
