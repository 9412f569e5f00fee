#pragma once
// The voice WAV image a capture grows: a growable block (malloc/realloc) the capture
// thread may move, hence atomic. The window's state holds the one of the take.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct CaptureImage {
  CaptureImage() = default;
  CaptureImage(const CaptureImage&) = delete;
  CaptureImage& operator=(const CaptureImage&) = delete;
  ~CaptureImage() { releaseRecBuffer(); }

  std::atomic<uint8_t*> RecBuffer{nullptr};
  std::atomic<int32_t> RecLength{0};
  int32_t RecStep = 0;
  std::atomic<HRECORD> RecChannel{0};

  void releaseRecBuffer() {
    std::free(RecBuffer.exchange(nullptr));
    RecLength = 0;
  }
};

}  // namespace quorvel
