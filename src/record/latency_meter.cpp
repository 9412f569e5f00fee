/*
 * Plays a probe, records it back, and compares where it landed with where the device clocks say it
 * should be. After start(), repeated wait() calls attach the writer, open the input, collect both
 * start times and then wait for enough audio; finish() stops the devices and searches the
 * recording. The audio callbacks share only atomics, the preallocated buffers and an event counter
 * with the caller. The first failure is kept in outcome_ and makes wait() return true.
 */
#include "record/latency_meter.h"

#include <algorithm>
#include <cmath>

namespace quorvel::record {
namespace {

constexpr int64_t kEarlyFrames = kProbeRate / 2;  // the probe may come back this much early
constexpr int64_t kLateFrames = kProbeRate;       // ... or this much late
constexpr size_t kMaxFrames = size_t(kProbeRate) * 12;
// A tenth of a second, well before the first burst at 400 ms, so the input has time to open while
// the probe is still silent.
constexpr size_t kAttachFrames = kProbeRate / 10;  // into the probe's quiet lead-in

}  // namespace

// The recording buffer gets its full size here, so the callback never has to allocate; that size
// also ends the recording.
LatencyMeter::LatencyMeter() : probe_(latencyProbe()), recorded_(kMaxFrames, 0.0f) {}

LatencyMeter::~LatencyMeter() {
  stopDevices();
}

// In the order of a take: the backing plays, its writer joins it, then the voice starts.
bool LatencyMeter::start() {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  stream_ = BASS_StreamCreate(kProbeRate, 2, BASS_SAMPLE_FLOAT, &LatencyMeter::probeProc, this);
  // If playing fails, the created stream stays in stream_ and is freed by finish() or the
  // destructor.
  if (!stream_ || !BASS_ChannelPlay(stream_, 0)) {
    outcome_ = Outcome::NoOutput;
    return false;
  }
  return true;
}

BOOL LatencyMeter::recordProc(HRECORD, const void* buffer, DWORD length, void* user) {
  auto* self = static_cast<LatencyMeter*>(user);
  const auto* pcm = static_cast<const int16_t*>(buffer);
  const size_t have = self->frames_.load(std::memory_order_relaxed);
  // A frame is two 16-bit samples, 4 bytes; what no longer fits is dropped.
  const size_t n = std::min<size_t>(length / 4, self->recorded_.size() - have);
  for (size_t i = 0; i < n; ++i)
    self->recorded_[have + i] = (float(pcm[2 * i]) + float(pcm[2 * i + 1])) / 65536.0f;
  self->frames_.store(have + n, std::memory_order_release);
  self->wake();
  // A false return tells BASS to end the recording, here once the buffer is full.
  return have + n < self->recorded_.size();
}

DWORD LatencyMeter::probeProc(HSTREAM, void* buffer, DWORD length, void* user) {
  auto* self = static_cast<LatencyMeter*>(user);
  auto* out = static_cast<float*>(buffer);
  const size_t at = self->played_.load(std::memory_order_relaxed);
  // Float stereo takes 8 bytes a frame, against 4 in the recording and writer callbacks.
  const size_t n = std::min<size_t>(length / 8, self->probe_.size() - at);
  for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = self->probe_[at + i];
  self->played_.store(at + n, std::memory_order_release);
  self->wake();
  constexpr DWORD kEnd = 0x80000000;
  return DWORD(n * 8) | (at + n == self->probe_.size() ? kEnd : 0);
}

// The writer sees each block just after the probe was read for it: so its first block
// starts this far into the probe.
void LatencyMeter::encodeProc(HENCODE, DWORD, const void*, DWORD length, void* user) {
  auto* self = static_cast<LatencyMeter*>(user);
  if (self->firstEncoded_.load(std::memory_order_relaxed) < 0)
    self->firstEncoded_.store(
        int64_t(self->played_.load(std::memory_order_acquire)) - int64_t(length / 4),
        std::memory_order_release);
}

void LatencyMeter::wake() {
  {
    std::lock_guard lk(m_);
    ++events_;
  }
  more_.notify_all();
}

bool LatencyMeter::wait(int ms) {
  if (outcome_ != Outcome::Measured) return true;
  {
    std::unique_lock lk(m_);
    // Progress made between two calls is not lost: the checks below read the counters themselves,
    // so at worst this sleeps the full `ms`.
    const uint64_t seen = events_;
    more_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return events_ != seen; });
  }
  if (std::chrono::steady_clock::now() > deadline_) return true;
  // Each call takes at most one opening step, writer first and input second; a failed one returns
  // true so that the caller stops waiting.
  if (!enc_) {
    if (played_.load(std::memory_order_acquire) < kAttachFrames) return false;
    enc_ = BASS_Encode_Start(stream_, nullptr, BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT,
                             &LatencyMeter::encodeProc, this);
    if (!enc_) outcome_ = Outcome::NoOutput;
    return !enc_;
  }
  if (!rec_) {
    rec_ = BASS_RecordStart(kProbeRate, 2, 0, &LatencyMeter::recordProc, this);
    if (!rec_) outcome_ = Outcome::NoInput;
    return !rec_;
  }
  if (capturedAt_ == 0) capturedAt_ = BASS_RecordGetStartTime(rec_);
  const int64_t first = firstEncoded_.load(std::memory_order_acquire);
  if (heardAt_ == 0 && first >= 0) {
    const double at = BASS_Encode_GetStartTime(enc_);
    // If the writer began at frame 4410 at 5.0 s and the rate is 44100, frame 0 was heard at 4.9
    // s.
    if (at > 0) heardAt_ = at - double(first) / kProbeRate;  // when probe frame 0 was heard
  }
  if (capturedAt_ == 0 || heardAt_ == 0) return false;
  // The recording frame where the probe should begin if the reported times are right. Heard 0.2 s
  // after capture began, it is due 0.2 s in, and the wait lasts until 1.2 s plus the probe's
  // length is recorded.
  const int64_t due = std::llround((heardAt_ - capturedAt_) * kProbeRate);
  const int64_t need = due + kLateFrames + int64_t(probe_.size());
  const size_t have = frames_.load(std::memory_order_acquire);
  return int64_t(have) >= need || have == recorded_.size();
}

// The handles are zeroed, so the destructor can repeat this after finish() without effect.
void LatencyMeter::stopDevices() {
  if (rec_) BASS_StreamFree(rec_);  // waits for a block under way
  rec_ = 0;
  if (enc_) BASS_Encode_Stop(enc_);
  enc_ = 0;
  if (stream_) BASS_StreamFree(stream_);
  stream_ = 0;
}

LatencyMeter::Result LatencyMeter::finish() {
  // The input's start is known better with every block (a take reads it at its end too).
  if (rec_) {
    BASS_ChannelStop(rec_);
    if (const double at = BASS_RecordGetStartTime(rec_); at > 0) capturedAt_ = at;
  }
  stopDevices();
  Result r;
  r.outcome = outcome_;
  if (r.outcome != Outcome::Measured) return r;
  // Reached when the deadline passes before both start times are known.
  if (capturedAt_ == 0 || heardAt_ == 0) {
    r.outcome = Outcome::NoClock;
    return r;
  }
  const int64_t due = std::llround((heardAt_ - capturedAt_) * kProbeRate);
  // Cuts off the unfilled zeros. This has to follow stopDevices(), since the callback writes into
  // the same buffer.
  recorded_.resize(frames_.load(std::memory_order_acquire));
  const ProbeMatch m = findProbe(recorded_, probe_, due - kEarlyFrames, due + kLateFrames);
  r.score = m.score;
  if (!m.found()) {
    r.outcome = Outcome::NotHeard;
    return r;
  }
  r.correctionMs = correctionMs(heardAt_, capturedAt_, m.at);
  return r;
}

}  // namespace quorvel::record
