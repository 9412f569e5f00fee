#pragma once
// The channel registry: every channel by handle. findChannel, freeChannel and the other
// calls on handles are declared in engine.h.
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

struct Registry {
  std::mutex m;
  std::unordered_map<DWORD, std::shared_ptr<Channel>> channels;
  std::atomic<DWORD> nextHandle{0x10000001};
};

Registry& registry();

DWORD registerChannel(std::shared_ptr<Channel> c);

inline bool isDecode(const Channel& c) {
  return (c.flags & BASS_STREAM_DECODE) != 0;
}

}  // namespace quorvel::audio
