// The WAV writer: what a channel delivers, as 16-bit PCM, written as it is rendered.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unordered_map>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {
namespace {

// Clips to +-1, scales by 32767 and rounds to nearest, ties to even (as lrint does in the
// default rounding mode); NaN is written as 0. Eight samples a step in SSE2, which every
// x86-64 has: the scalar form costs a libm call per sample.
void toPcm16(const float* in, int16_t* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
  auto four = [&](const float* p) {
    __m128 x = _mm_loadu_ps(p);
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    x = _mm_min_ps(_mm_max_ps(x, lo), hi);
    return _mm_cvtps_epi32(_mm_mul_ps(x, scale));
  };
  for (; i + 8 <= n; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(four(in + i), four(in + i + 4)));
#endif
  for (; i < n; ++i) {
    const float x = in[i];
    out[i] = x == x ? static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)) : 0;
  }
}

class WavEncoder final : public Encoder {
 public:
  WavEncoder(SNDFILE* sf, ENCODEPROC* proc, void* user) : sf_(sf), proc_(proc), user_(user) {}
  ~WavEncoder() override { stop(); }
  void write(const float* frames, size_t count) override {
    if (stopped_ || count == 0) return;
    pcm_.resize(count * 2);
    toPcm16(frames, pcm_.data(), count * 2);
    if (sf_) sf_writef_short(sf_, pcm_.data(), static_cast<sf_count_t>(count));
    if (proc_) proc_(handle, channel, pcm_.data(), static_cast<DWORD>(count * 4), user_);
  }
  void stop() override {
    if (stopped_) return;
    stopped_ = true;
    if (sf_) sf_close(sf_);  // writes the final header sizes
    sf_ = nullptr;
  }

 private:
  SNDFILE* sf_;
  ENCODEPROC* proc_;
  void* user_;
  bool stopped_ = false;
  std::vector<int16_t> pcm_;
};

}  // namespace

std::shared_ptr<Encoder> makeWavEncoder(const char* path, ENCODEPROC* proc, void* user,
                                        int* error) {
  SNDFILE* sf = nullptr;
  if (path && *path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChans;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    sf = sf_open(path, SFM_WRITE, &info);
    if (!sf) {
      *error = BASS_ERROR_FILEOPEN;
      return nullptr;
    }
    // Keep the header valid while writing, so a crash leaves a readable file.
    sf_command(sf, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  } else if (!proc) {
    *error = BASS_ERROR_ILLPARAM;
    return nullptr;
  }
  return std::make_shared<WavEncoder>(sf, proc, user);
}

}  // namespace quorvel::audio

using namespace quorvel::audio;

HENCODE BASS_Encode_Start(DWORD handle, const char* cmdline, DWORD flags, ENCODEPROC* proc,
                          void* user) {
  auto c = findChannel(handle);
  if (!c || c->isRecord) {
    setError(BASS_ERROR_HANDLE);
    return 0;
  }
  if (!(flags & BASS_ENCODE_PCM)) {
    // Only the built-in WAV writer exists; external encoders are not run.
    setError(BASS_ERROR_NOTAVAIL);
    return 0;
  }
  int err = BASS_OK;
  auto enc = makeWavEncoder(cmdline, proc, user, &err);
  if (!enc) {
    setError(err);
    return 0;
  }
  enc->handle = newHandle();
  enc->channel = handle;
  std::lock_guard lk(c->lock);
  c->encoders.push_back(enc);
  setError(BASS_OK);
  return enc->handle;
}

BOOL BASS_Encode_Stop(DWORD handle) {
  // handle: a channel (all its encoders) or one encoder.
  if (auto c = findChannel(handle)) {
    std::lock_guard lk(c->lock);
    if (c->encoders.empty()) {
      setError(BASS_ERROR_HANDLE);
      return 0;
    }
    for (auto& e : c->encoders) e->stop();
    c->encoders.clear();
    setError(BASS_OK);
    return 1;
  }
  bool found = false;
  forEachChannel([&](Channel& c) {
    std::lock_guard lk(c.lock);
    for (auto& e : c.encoders)
      if (e->handle == handle) {
        e->stop();
        found = true;
      }
    std::erase_if(c.encoders,
                  [&](const std::shared_ptr<Encoder>& e) { return e->handle == handle; });
  });
  setError(found ? BASS_OK : BASS_ERROR_HANDLE);
  return found ? 1 : 0;
}
