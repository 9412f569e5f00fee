/*
 * Turns the recording input into pitch estimates while the capture runs. The capture thread enters
 * at recordProc; block mixes to mono, feeds the tracker and puts the results in a ring, which take
 * empties from the reader's side. One writer and one reader need no lock: while capturing, block
 * alone advances head_ and take alone advances tail_. handle_ is a plain field, so start, stop and
 * take belong on one thread.
 */
#include "score/live_pitch.h"

#include <algorithm>
#include <chrono>

namespace quorvel::score {

namespace {

constexpr size_t kRing = 512;          // about five seconds of estimates at 100 a second
constexpr size_t kMostFrames = 16384;  // the largest block the capture delivers, with room

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LivePitch::LivePitch() : ring_(kRing) {
  mono_.reserve(kMostFrames);
  fresh_.reserve(kMostFrames / 100 + 4);
}

LivePitch::~LivePitch() {
  stop();
}

double LivePitch::now() {
  return double(steadyNs()) / 1e9;
}

bool LivePitch::start() {
  // The callback must be gone before the tracker and the counters are reset, since it uses them
  // without a lock.
  stop();
  tracker_.reset();
  head_ = 0;
  tail_ = 0;
  busyNs_ = 0;
  handle_ = BASS_RecordStart(44100, 2, 0, &LivePitch::recordProc, this);
  return handle_ != 0;
}

void LivePitch::stop() {
  if (!handle_) return;
  // Returns once a block under way is done: nothing reaches this object after.
  BASS_ChannelStop(handle_);
  handle_ = 0;
}

BOOL LivePitch::recordProc(HRECORD, const void* buffer, DWORD length, void* user) {
  auto* self = static_cast<LivePitch*>(user);
  if (buffer && length)
    self->block(static_cast<const int16_t*>(buffer), size_t(length) / (2 * sizeof(int16_t)));
  return TRUE;
}

void LivePitch::block(const int16_t* stereo, size_t frames) {
  const int64_t began = steadyNs();
  // A larger block goes through in pieces, so mono_ never outgrows its reserve on the capture
  // thread.
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(frames - done, kMostFrames);
    mono_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t f = done + i;
      mono_[i] = (float(stereo[2 * f]) + float(stereo[2 * f + 1])) * (0.5f / 32768.0f);
    }
    fresh_.clear();
    tracker_.push(mono_.data(), n, fresh_);
    uint64_t h = head_.load(std::memory_order_relaxed);
    for (const PitchEstimate& e : fresh_) {
      // A reader a whole ring behind misses these.
      if (h - tail_.load(std::memory_order_acquire) >= kRing) continue;
      ring_[size_t(h % kRing)] = e;
      ++h;
    }
    // Release publishes the slots filled above; the acquire in take then sees whole estimates.
    head_.store(h, std::memory_order_release);
    done += n;
  }
  busyNs_.fetch_add(steadyNs() - began, std::memory_order_relaxed);
}

void LivePitch::take(std::vector<PitchEstimate>& out) {
  if (!handle_) return;
  // The tracker counts from the first captured sample; adding the capture's start puts the times
  // on the steady clock.
  const double start = BASS_RecordGetStartTime(handle_);
  const uint64_t h = head_.load(std::memory_order_acquire);
  uint64_t t = tail_.load(std::memory_order_relaxed);
  for (; t < h; ++t) {
    PitchEstimate e = ring_[size_t(t % kRing)];
    e.time += start;
    out.push_back(e);
  }
  tail_.store(t, std::memory_order_release);
}

}  // namespace quorvel::score
