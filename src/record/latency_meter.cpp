#include "record/latency_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::record {
namespace {

constexpr int64_t kEarlyFrames = kProbeRate / 2;  // the probe may come back this much early
constexpr int64_t kLateFrames = kProbeRate;       // ... or this much late
constexpr size_t kMaxFrames = size_t(kProbeRate) * 12;

void discard(HENCODE, DWORD, const void*, DWORD, void*) {}

}  // namespace

LatencyMeter::LatencyMeter() : probe_(latencyProbe()), recorded_(kMaxFrames, 0.0f) {}

LatencyMeter::~LatencyMeter() {
  stopDevices();
}

bool LatencyMeter::start() {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  rec_ = BASS_RecordStart(kProbeRate, 2, 0, &LatencyMeter::recordProc, this);
  return rec_ != 0;
}

BOOL LatencyMeter::recordProc(HRECORD, const void* buffer, DWORD length, void* user) {
  auto* self = static_cast<LatencyMeter*>(user);
  const auto* pcm = static_cast<const int16_t*>(buffer);
  const size_t have = self->frames_.load(std::memory_order_relaxed);
  const size_t n = std::min<size_t>(length / 4, self->recorded_.size() - have);
  for (size_t i = 0; i < n; ++i)
    self->recorded_[have + i] = (float(pcm[2 * i]) + float(pcm[2 * i + 1])) / 65536.0f;
  {
    std::lock_guard lk(self->m_);
    self->frames_.store(have + n, std::memory_order_release);
  }
  self->more_.notify_all();
  return have + n < self->recorded_.size();
}

DWORD LatencyMeter::probeProc(HSTREAM, void* buffer, DWORD length, void* user) {
  auto* self = static_cast<LatencyMeter*>(user);
  auto* out = static_cast<float*>(buffer);
  const size_t at = self->played_.load(std::memory_order_relaxed);
  const size_t n = std::min<size_t>(length / 8, self->probe_.size() - at);
  for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = self->probe_[at + i];
  self->played_.store(at + n, std::memory_order_relaxed);
  constexpr DWORD kEnd = 0x80000000;
  return DWORD(n * 8) | (at + n == self->probe_.size() ? kEnd : 0);
}

bool LatencyMeter::wait(int ms) {
  if (!rec_ || failedOutput_) return true;
  {
    std::unique_lock lk(m_);
    const size_t seen = frames_.load(std::memory_order_acquire);
    more_.wait_for(lk, std::chrono::milliseconds(ms),
                   [&] { return frames_.load(std::memory_order_acquire) != seen; });
  }
  if (std::chrono::steady_clock::now() > deadline_) return true;
  if (capturedAt_ == 0) capturedAt_ = BASS_RecordGetStartTime(rec_);
  if (capturedAt_ == 0) return false;
  if (!stream_) {
    // The input runs: now the probe, watched by a writer as a take's backing is.
    stream_ = BASS_StreamCreate(kProbeRate, 2, BASS_SAMPLE_FLOAT, &LatencyMeter::probeProc, this);
    if (stream_)
      enc_ = BASS_Encode_Start(stream_, nullptr, BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT, &discard,
                               nullptr);
    if (!stream_ || !enc_ || !BASS_ChannelPlay(stream_, 0)) {
      failedOutput_ = true;
      return true;
    }
    return false;
  }
  if (heardAt_ == 0) heardAt_ = BASS_Encode_GetStartTime(enc_);
  if (heardAt_ == 0) return false;
  const int64_t due = std::llround((heardAt_ - capturedAt_) * kProbeRate);
  const int64_t need = due + kLateFrames + int64_t(probe_.size());
  return int64_t(frames_.load(std::memory_order_acquire)) >= need ||
         frames_.load() == recorded_.size();
}

void LatencyMeter::stopDevices() {
  if (rec_) BASS_StreamFree(rec_);  // waits for a block under way
  rec_ = 0;
  if (enc_) BASS_Encode_Stop(enc_);
  enc_ = 0;
  if (stream_) BASS_StreamFree(stream_);
  stream_ = 0;
}

LatencyMeter::Result LatencyMeter::finish() {
  const bool started = rec_ != 0;
  stopDevices();
  Result r;
  if (!started) {
    r.outcome = Outcome::NoInput;
    return r;
  }
  if (failedOutput_) {
    r.outcome = Outcome::NoOutput;
    return r;
  }
  if (capturedAt_ == 0 || heardAt_ == 0) {
    r.outcome = Outcome::NoClock;
    return r;
  }
  const int64_t due = std::llround((heardAt_ - capturedAt_) * kProbeRate);
  recorded_.resize(frames_.load(std::memory_order_acquire));
  const ProbeMatch m = findProbe(recorded_, probe_, due - kEarlyFrames, due + kLateFrames);
  r.score = m.score;
  if (!m.found()) {
    r.outcome = Outcome::NotHeard;
    return r;
  }
  r.outcome = Outcome::Measured;
  r.correctionMs = correctionMs(heardAt_, capturedAt_, m.at);
  return r;
}

}  // namespace quorvel::record
