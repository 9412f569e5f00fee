#pragma once
// What the notifications of a playing song's stream write on the audio library's threads:
// the stream that is the song's, whether it has ended, and the tick of the last lyric or
// text mark heard. Single words, polled on the owner's thread.
#include <atomic>
#include <cstdint>

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct StreamMarks {
  // The song's stream; the end notification takes it (to 0) as it frees the stream.
  std::atomic<HSTREAM> PlayChannel{0};
  std::atomic<bool> StreamEnded{false};
  std::atomic<uint32_t> SyncTick{0};
};

}  // namespace quorvel
