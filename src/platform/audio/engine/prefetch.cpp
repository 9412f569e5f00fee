// Decode-ahead for a file source under a tempo stream: a worker thread keeps a bounded
// buffer filled, so the stretcher does not wait on the decoder.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/engine/engine.h"
#include "platform/audio/engine/testing.h"

namespace quorvel::audio {
namespace {

std::atomic<bool> gDecodeAhead{true};

// File decoders meet no events, so nothing reaches this.
class NoEvents final : public SyncSink {
 public:
  void onSourceEvent(DWORD, DWORD, DWORD, size_t) override {}
};

// Frames come out exactly as the wrapped source gives them; only the decoding moves to the
// worker. The owning channel's lock serialises the consumer calls (read, seek, queries), so
// there is one consumer and one producer. Lock order: inner_ then m_.
class PrefetchSource final : public Source {
 public:
  explicit PrefetchSource(std::unique_ptr<Source> inner)
      : src_(std::move(inner)), pos_(src_->positionFrames()) {}

  ~PrefetchSource() override {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  size_t read(float* out, size_t frames, SyncSink& sink) override {
    if (!worker_.joinable() && !inline_) {
      try {
        worker_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        inline_ = true;  // no thread to be had: decode on the caller's thread as before
      }
    }
    if (inline_) {
      std::lock_guard in(inner_);
      const size_t got = src_->read(out, frames, sink);
      pos_ += static_cast<int64_t>(got);
      return got;
    }
    size_t got = 0;
    std::unique_lock lk(m_);
    while (got < frames) {
      // Waiting here is the update thread's (or a decoding caller's) business; the device
      // callback only reads the output ring.
      ready_.wait(lk, [&] { return head_ > tail_ || eof_; });
      const uint64_t avail = head_ - tail_;
      if (avail == 0) break;  // ended
      const size_t at = static_cast<size_t>(tail_ % kCap);
      const size_t n = static_cast<size_t>(std::min<uint64_t>({avail, frames - got, kCap - at}));
      lk.unlock();
      std::memcpy(out + 2 * got, ring_.data() + 2 * at, n * 2 * sizeof(float));
      lk.lock();
      tail_ += n;
      got += n;
      if (producerWaiting_ && kCap - (head_ - tail_) >= kChunk) wake_.notify_one();
    }
    pos_ += static_cast<int64_t>(got);
    return got;
  }

  int64_t lengthFrames() const override {
    std::lock_guard lk(inner_);
    return src_->lengthFrames();
  }
  int64_t positionFrames() const override { return pos_; }

  bool seekFrames(int64_t frame) override {
    std::lock_guard in(inner_);  // the worker is between chunks
    // A refused seek leaves the decoder where it was, so what is buffered stays valid.
    if (!src_->seekFrames(frame)) return false;
    {
      std::lock_guard lk(m_);
      head_ = tail_ = 0;
      eof_ = false;
    }
    pos_ = src_->positionFrames();
    wake_.notify_one();
    return true;
  }

  DWORD ctype() const override {
    std::lock_guard lk(inner_);
    return src_->ctype();
  }
  DWORD origFreq() const override {
    std::lock_guard lk(inner_);
    return src_->origFreq();
  }
  DWORD origChans() const override {
    std::lock_guard lk(inner_);
    return src_->origChans();
  }
  bool setAttribute(DWORD attrib, float value) override {
    std::lock_guard lk(inner_);
    return src_->setAttribute(attrib, value);
  }
  bool getAttribute(DWORD attrib, float* value) const override {
    std::lock_guard lk(inner_);
    return src_->getAttribute(attrib, value);
  }

 private:
  static constexpr size_t kChunk = 4096;
  static constexpr size_t kCap = 8 * kChunk;  // about 0.75 s

  void run() {
    NoEvents sink;
    for (;;) {
      std::unique_lock in(inner_);
      size_t at = 0;
      {
        std::unique_lock lk(m_);
        // Chunks start at multiples of kChunk (the buffer restarts at 0 after a seek), so
        // one never wraps.
        auto room = [&] { return stop_ || (!eof_ && kCap - (head_ - tail_) >= kChunk); };
        if (!room()) {
          // Let a seek in while idle.
          in.unlock();
          producerWaiting_ = true;
          wake_.wait(lk, room);
          producerWaiting_ = false;
          lk.unlock();
          continue;  // take inner_ again first
        }
        if (stop_) return;
        at = static_cast<size_t>(head_ % kCap);
      }
      const size_t n = src_->read(ring_.data() + 2 * at, kChunk, sink);
      {
        std::lock_guard lk(m_);
        head_ += n;
        if (n < kChunk) eof_ = true;
      }
      in.unlock();
      ready_.notify_one();
    }
  }

  std::unique_ptr<Source> src_;
  mutable std::mutex inner_;  // held while the worker decodes, and for calls into src_
  std::mutex m_;              // head_, tail_, eof_, stop_, producerWaiting_
  std::condition_variable ready_;
  std::condition_variable wake_;
  std::vector<float> ring_ = std::vector<float>(kCap * 2);
  uint64_t head_ = 0;  // frames decoded since the last seek
  uint64_t tail_ = 0;  // frames handed out since the last seek
  bool eof_ = false;
  bool stop_ = false;
  bool producerWaiting_ = false;
  bool inline_ = false;
  int64_t pos_ = 0;  // consumer side: what read() gives next
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Source> decodeAhead(std::unique_ptr<Source> src) {
  if (!src || !gDecodeAhead.load() || !isFileSource(*src)) return src;
  return std::make_unique<PrefetchSource>(std::move(src));
}

namespace testing {
void setDecodeAhead(bool on) {
  gDecodeAhead.store(on);
}
}  // namespace testing

}  // namespace quorvel::audio
