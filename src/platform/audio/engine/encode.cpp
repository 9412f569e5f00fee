// The WAV writer: what a channel delivers, as 16-bit PCM, written as it is rendered.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {
namespace {

class WavEncoder final : public Encoder {
 public:
  WavEncoder(SNDFILE* sf, ENCODEPROC* proc, void* user) : sf_(sf), proc_(proc), user_(user) {}
  ~WavEncoder() override { stop(); }
  void write(const float* frames, size_t count) override {
    if (stopped_ || count == 0) return;
    pcm_.resize(count * 2);
    for (size_t i = 0; i < count * 2; ++i)
      pcm_[i] = static_cast<int16_t>(std::lrint(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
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
