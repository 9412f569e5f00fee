#pragma once
// The audio tracks of the current package (at most three) and the streams they play as.
#include <QString>
#include <array>
#include <cstdint>

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct TrackTable {
  int16_t TrackCount = 0;
  std::array<QString, 21> MemberNames{};
  std::array<HSTREAM, 3> TrackStreams{};
};

}  // namespace quorvel
