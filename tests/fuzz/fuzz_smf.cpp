// Fuzzes the SMF reader and the sequencer that walks what it read (no SoundFont, so
// the clock, syncs, seeks and tempo changes run without synthesis).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/midi/midi_source.h"
#include "platform/audio/midi/smf.h"

using namespace quorvel::audio;
using namespace quorvel::audio::midi;

namespace {
class NullSink final : public SyncSink {
 public:
  void onSourceEvent(DWORD, DWORD, DWORD, size_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto song = std::make_shared<SmfSong>();
  if (!parseSmf(data, size, *song)) return 0;
  for (const auto& list : song->marks)
    for (const Mark& m : list)
      if (m.tick > song->lengthTicks || m.frame > song->lengthFrames) __builtin_trap();
  MidiSource src(song, 0, {});
  NullSink sink;
  std::vector<float> buf(2 * 4096);
  for (int i = 0; i < 48; ++i) {
    if (i == 8) src.sendEvent(0, MIDI_EVENT_TEMPO, 350000);
    if (i == 16) src.seekTicks(song->lengthTicks / 2);
    if (i == 24) src.seekFrames(song->lengthFrames / 3);
    if (src.read(buf.data(), 4096, sink) < 4096) break;
  }
  return 0;
}
