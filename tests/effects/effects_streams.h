#pragma once
// Tone streams for the effects tests: DECODE channels of the audio layer fed by a callback,
// pulled on the test's thread, and the level of what comes out.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::testing {

// A sine per side (amplitude 0 for silence), endless.
struct Tone {
  double leftHz = 1000, leftAmp = 0.5;
  double rightHz = 1000, rightAmp = 0.5;
  long long frame = 0;

  static DWORD proc(HSTREAM, void* buffer, DWORD length, void* user) {
    auto& t = *static_cast<Tone*>(user);
    auto* out = static_cast<float*>(buffer);
    const DWORD frames = length / 8;
    for (DWORD i = 0; i < frames; ++i, ++t.frame) {
      const double s = 2.0 * std::numbers::pi * double(t.frame) / 44100.0;
      out[2 * i] = float(t.leftAmp * std::sin(t.leftHz * s));
      out[2 * i + 1] = float(t.rightAmp * std::sin(t.rightHz * s));
    }
    return frames * 8;
  }
};

// Owns its tone; the stream is freed with it unless freed before.
class ToneStream {
 public:
  explicit ToneStream(const Tone& tone) : tone_(std::make_unique<Tone>(tone)) {
    handle_ = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &Tone::proc,
                                tone_.get());
  }
  ~ToneStream() { free(); }
  ToneStream(const ToneStream&) = delete;
  ToneStream& operator=(const ToneStream&) = delete;

  HSTREAM handle() const { return handle_; }
  void free() {
    if (handle_) BASS_StreamFree(handle_);
    handle_ = 0;
  }

  // Pulls `seconds` through the channel's effects: interleaved stereo.
  std::vector<float> pull(double seconds) const {
    std::vector<float> out(size_t(seconds * 44100) * 2);
    size_t done = 0;
    while (done < out.size()) {
      const DWORD want = DWORD(std::min<size_t>(out.size() - done, 4096) * sizeof(float));
      const DWORD got = BASS_ChannelGetData(handle_, out.data() + done, BASS_DATA_FLOAT | want);
      if (got == DWORD(-1) || got == 0) break;
      done += got / sizeof(float);
    }
    out.resize(done);
    return out;
  }

 private:
  std::unique_ptr<Tone> tone_;
  HSTREAM handle_ = 0;
};

// RMS of one side (0 left, 1 right) in dB full scale relative to a sine of amplitude 1,
// that is the sine's peak level.
inline double peakDb(const std::vector<float>& stereo, int side) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(side); i < stereo.size(); i += 2, ++n)
    sum += double(stereo[i]) * stereo[i];
  if (n == 0 || sum == 0) return -300.0;
  return 20.0 * std::log10(std::sqrt(2.0 * sum / double(n)));
}

inline double ampDb(double amplitude) {
  return 20.0 * std::log10(amplitude);
}

}  // namespace quorvel::testing
