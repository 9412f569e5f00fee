#pragma once
// Helpers of the C-style API shims: the handle lookup and the error-code returns.
#include <memory>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

inline std::shared_ptr<Channel> channelOrError(DWORD handle) {
  auto c = findChannel(handle);
  if (!c) setError(BASS_ERROR_HANDLE);
  return c;
}
inline BOOL ok() {
  setError(BASS_OK);
  return 1;
}
inline BOOL fail(int code) {
  setError(code);
  return 0;
}
constexpr QWORD kQFail = ~QWORD{0};

}  // namespace quorvel::audio
