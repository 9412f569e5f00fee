// The WAV writer: what a channel delivers, as 16-bit PCM, written as it is rendered through
// the output step, so a failed or unfinished write leaves the old file as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <chrono>
#include <condition_variable>
#include <thread>
#include <unordered_map>

#include "common/input_file.h"
#include "common/output_file.h"
#include "platform/audio/engine/engine.h"
#include "platform/audio/engine/output.h"
#include "platform/audio/engine/registry.h"
#include "platform/audio/engine/syncs.h"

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

// RIFF sizes are 32-bit: the RIFF chunk holds 36 bytes of header besides the data, and the
// data stays whole frames. About 6 h 45 min of 44.1 kHz 16-bit stereo.
constexpr uint64_t kHeaderBytes = 44;
constexpr uint64_t kMaxData = (0xFFFFFFFFull - 36) / 4 * 4;
// Sizes in the header are brought up to date about once a second of audio, so the
// temporary file of a take cut short by a crash is still a readable WAV.
constexpr uint64_t kHeaderEvery = uint64_t(kRate) * 4;
// Sizes for a stream that cannot go back to patch them: "as long as there is data".
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

std::atomic<uint64_t> g_startBytes{0};

void le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

std::array<uint8_t, kHeaderBytes> wavHeader(uint32_t riffSize, uint32_t dataSize) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  le(&h[4], riffSize, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  le(&h[16], 16, 4);
  le(&h[20], 1, 2);  // PCM
  le(&h[22], kChans, 2);
  le(&h[24], kRate, 4);
  le(&h[28], kRate * kChans * 2, 4);
  le(&h[32], kChans * 2, 2);
  le(&h[34], 16, 2);
  std::memcpy(&h[36], "data", 4);
  le(&h[40], dataSize, 4);
  return h;
}

class WavEncoder final : public Encoder {
 public:
  WavEncoder(std::unique_ptr<OutputFile> out, QString name, ENCODEPROC* proc, void* user,
             uint64_t startBytes, bool keepPart)
      : out_(std::move(out)),
        name_(std::move(name)),
        proc_(proc),
        user_(user),
        data_(startBytes),
        keepPart_(keepPart) {}
  ~WavEncoder() override { stop(); }

  // For a channel that plays through the output: write() only copies into a ring, and a
  // thread of the writer's own puts it in the file, so the update thread never waits on
  // the disk. Several seconds of room ride out a slow disk.
  void writeFromOwnThread() {
    if (!out_) return;
    ring_.assign(kRingSamples, 0);
    writerRun_ = true;
    writer_ = std::thread([this] { writerLoop(); });
  }

  // Writes the first header; false with the reason kept.
  bool begin() {
    if (!out_) return true;
    const bool patchable = out_->canSeek();
    const auto h = patchable ? wavHeader(36, 0) : wavHeader(kUnknownSize, kUnknownSize);
    QString why;
    if (!out_->write(h.data(), qint64(h.size()), &why)) return fail(BASS_ERROR_WRITE, why);
    return true;
  }

  void write(const float* frames, size_t count) override {
    if (stopped_ || failed() || count == 0) return;
    pcm_.resize(count * kChans);  // grows once: blocks keep their size
    toPcm16(frames, pcm_.data(), count * kChans);
    if (writer_.joinable()) {
      toRing(pcm_.data(), count * kChans);
    } else if (!toFile(pcm_.data(), count * kChans)) {
      return;
    }
    const uint64_t bytes = uint64_t(count) * kChans * 2;
    if (proc_) proc_(handle, channel, pcm_.data(), static_cast<DWORD>(bytes), user_);
  }

  void stop() override {
    if (stopped_) return;
    stopped_ = true;
    joinWriter();
    if (out_ && failed() && keepPart_) {
      keepWholeFrames();
      return;
    }
    if (!out_ || failed()) {
      if (out_) out_->discard();
      return;
    }
    QString why;
    if (out_->canSeek() && !patchSizes(&why)) {
      fail(BASS_ERROR_WRITE, why);
      out_->discard();
      return;
    }
    if (!out_->commit(&why)) fail(BASS_ERROR_WRITE, why);
  }

  void abandon() override {
    stopped_ = true;
    joinWriter();
    if (out_) out_->discard();
  }

  bool active() const override { return !stopped_ && !failed(); }
  int errorCode() const override { return error_.load(); }
  std::string errorText() const override {
    std::lock_guard lk(textLock_);
    return text_;
  }

 private:
  static constexpr size_t kRingSamples = size_t(8) * kRate * kChans;  // 8 s

  // The file part of a write: false after a failure (kept as this writer's error).
  bool toFile(const int16_t* pcm, size_t samples) {
    const uint64_t bytes = uint64_t(samples) * 2;
    if (out_ && data_ + bytes > kMaxData) {
      return fail(BASS_ERROR_FILELIMIT,
                  QStringLiteral("cannot write %1: a WAV file holds at most 4 GiB (%2 of audio)")
                      .arg(name_, QStringLiteral("6 h 45 min")));
    }
    if (!out_) return true;
    QString why;
    if (!out_->write(pcm, qint64(bytes), &why)) return fail(BASS_ERROR_WRITE, why);
    data_ += bytes;
    if (data_ - lastPatch_ >= kHeaderEvery && out_->canSeek()) {
      const qint64 end = out_->pos();
      if (!patchSizes(&why) || !out_->seek(end, &why)) return fail(BASS_ERROR_WRITE, why);
    }
    return true;
  }

  // Render side: never waits. A disk that has fallen 8 s behind fails the file.
  void toRing(const int16_t* pcm, size_t samples) {
    const uint64_t w = ringW_.load(std::memory_order_relaxed);
    if (w + samples - ringR_.load(std::memory_order_acquire) > kRingSamples) {
      fail(BASS_ERROR_WRITE, QStringLiteral("cannot write %1: the disk is too slow").arg(name_));
      return;
    }
    for (size_t i = 0; i < samples; ++i) ring_[(w + i) % kRingSamples] = pcm[i];
    ringW_.store(w + samples, std::memory_order_release);
  }

  // Writes what the ring holds, in contiguous pieces.
  void drainRing() {
    uint64_t r = ringR_.load(std::memory_order_relaxed);
    const uint64_t w = ringW_.load(std::memory_order_acquire);
    while (r < w && !failed()) {
      const size_t at = size_t(r % kRingSamples);
      const size_t n = size_t(std::min<uint64_t>(w - r, kRingSamples - at));
      if (!toFile(ring_.data() + at, n)) break;
      r += n;
      ringR_.store(r, std::memory_order_release);
    }
  }

  // Wakes a few times a second: the ring holds far more than that.
  void writerLoop() {
    std::unique_lock lk(writerLock_);
    while (writerRun_) {
      writerWake_.wait_for(lk, std::chrono::milliseconds(100), [&] { return !writerRun_; });
      lk.unlock();
      drainRing();
      lk.lock();
    }
    lk.unlock();
    drainRing();
  }

  void joinWriter() {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lk(writerLock_);
      writerRun_ = false;
    }
    writerWake_.notify_all();
    writer_.join();
  }

  bool failed() const { return error_.load() != BASS_OK; }
  bool fail(int code, const QString& why) {
    {
      std::lock_guard lk(textLock_);
      text_ = why.toStdString();
    }
    error_.store(code);
    return false;
  }
  // What the writes before the failure left, cut to its whole frames and finished; the
  // failure stays this writer's error.
  void keepWholeFrames() {
    QString ignored;
    if (!out_->canSeek() || !out_->keepFirst(qint64(kHeaderBytes + data_), &ignored) ||
        !patchSizes(&ignored) || !out_->commit(&ignored))
      out_->discard();
  }
  bool patchSizes(QString* why) {
    const auto h = wavHeader(uint32_t(36 + data_), uint32_t(data_));
    lastPatch_ = data_;
    return out_->seek(4, why) && out_->write(&h[4], 4, why) && out_->seek(40, why) &&
           out_->write(&h[40], 4, why);
  }

  std::unique_ptr<OutputFile> out_;
  QString name_;  // for messages
  ENCODEPROC* proc_;
  void* user_;
  uint64_t data_;
  uint64_t lastPatch_ = 0;
  bool keepPart_;
  bool stopped_ = false;
  std::atomic<int> error_{BASS_OK};
  mutable std::mutex textLock_;
  std::string text_;
  std::vector<int16_t> pcm_;
  std::vector<int16_t> ring_;
  std::atomic<uint64_t> ringW_{0}, ringR_{0};  // samples put in, samples written out
  std::thread writer_;
  std::mutex writerLock_;
  std::condition_variable writerWake_;
  bool writerRun_ = false;  // under writerLock_
};

}  // namespace

void setWavWriterStartForTest(uint64_t bytes) {
  g_startBytes.store(bytes);
}

std::shared_ptr<Encoder> makeWavEncoder(const char* path, ENCODEPROC* proc, void* user,
                                        bool keepPart, bool ownThread, int* error,
                                        std::string* why) {
  std::unique_ptr<OutputFile> out;
  const bool toStdout = path && std::strcmp(path, "-") == 0;
  const QString name = toStdout ? QStringLiteral("standard output") : fileNameFromLocal(path);
  if (path && *path) {
    out = std::make_unique<OutputFile>(toStdout ? QStringLiteral("-") : name);
    QString reason;
    if (!out->open(&reason)) {
      *error = BASS_ERROR_FILEOPEN;
      if (why) *why = reason.toStdString();
      return nullptr;
    }
  } else if (!proc) {
    *error = BASS_ERROR_ILLPARAM;
    return nullptr;
  }
  auto enc =
      std::make_shared<WavEncoder>(std::move(out), name, proc, user, g_startBytes.load(), keepPart);
  if (!enc->begin()) {
    *error = enc->errorCode();
    if (why) *why = enc->errorText();
    return nullptr;
  }
  if (ownThread) enc->writeFromOwnThread();
  return enc;
}

}  // namespace quorvel::audio

using namespace quorvel::audio;

namespace {
thread_local std::string tEncodeError;

// The result of stopping encoders: the first failure among them, if any.
struct StopResult {
  int code = BASS_OK;
  std::string text;
  void stopped(Encoder& e) {
    e.stop();
    if (code == BASS_OK && e.errorCode() != BASS_OK) {
      code = e.errorCode();
      text = e.errorText();
    }
  }
};

BOOL finish(const StopResult& r) {
  tEncodeError = r.text;
  setError(r.code);
  return r.code == BASS_OK ? 1 : 0;
}
}  // namespace

HENCODE BASS_Encode_Start(DWORD handle, const char* cmdline, DWORD flags, ENCODEPROC* proc,
                          void* user) {
  tEncodeError.clear();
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
  // A playing channel renders on the update thread, which must not wait on the disk.
  auto enc = makeWavEncoder(cmdline, proc, user, (flags & BASS_ENCODE_KEEP_PART) != 0,
                            !isDecode(*c), &err, &tEncodeError);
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
  // handle: a channel (all its encoders) or one encoder. The writers are taken off the
  // channel under its lock and finished outside it: an fsync must not hold up the audio.
  std::vector<std::shared_ptr<Encoder>> taken;
  if (auto c = findChannel(handle)) {
    std::lock_guard lk(c->lock);
    taken.swap(c->encoders);
  } else {
    forEachChannel([&](Channel& c) {
      std::lock_guard lk(c.lock);
      for (auto& e : c.encoders)
        if (e->handle == handle) taken.push_back(e);
      std::erase_if(c.encoders,
                    [&](const std::shared_ptr<Encoder>& e) { return e->handle == handle; });
    });
  }
  if (taken.empty()) {
    setError(BASS_ERROR_HANDLE);
    return 0;
  }
  StopResult result;
  for (auto& e : taken) result.stopped(*e);
  return finish(result);
}

BOOL BASS_Encode_Discard(DWORD handle) {
  bool found = false;
  auto drop = [&](Channel& c, bool all) {
    std::lock_guard lk(c.lock);
    for (auto& e : c.encoders)
      if (all || e->handle == handle) {
        e->abandon();
        found = true;
      }
    std::erase_if(c.encoders,
                  [&](const std::shared_ptr<Encoder>& e) { return all || e->handle == handle; });
  };
  if (auto c = findChannel(handle))
    drop(*c, true);
  else
    forEachChannel([&](Channel& c) { drop(c, false); });
  tEncodeError.clear();
  setError(found ? BASS_OK : BASS_ERROR_HANDLE);
  return found ? 1 : 0;
}

DWORD BASS_Encode_IsActive(DWORD handle) {
  DWORD state = BASS_ACTIVE_STOPPED;
  bool found = false;
  auto look = [&](Channel& c, bool all) {
    std::lock_guard lk(c.lock);
    for (auto& e : c.encoders)
      if (all || e->handle == handle) {
        found = true;
        if (e->active()) state = BASS_ACTIVE_PLAYING;
      }
  };
  if (auto c = findChannel(handle))
    look(*c, true);
  else
    forEachChannel([&](Channel& c) { look(c, false); });
  setError(found ? BASS_OK : BASS_ERROR_HANDLE);
  return state;
}

const char* BASS_Encode_ErrorText() {
  return tEncodeError.c_str();
}

double BASS_Encode_GetStartTime(HENCODE handle) {
  uint64_t master = kNoMaster;
  bool found = false;
  forEachChannel([&](Channel& c) {
    std::lock_guard lk(c.lock);
    for (auto& e : c.encoders)
      if (e->handle == handle) {
        found = true;
        master = e->firstMaster.load(std::memory_order_relaxed);
      }
  });
  setError(found ? BASS_OK : BASS_ERROR_HANDLE);
  if (!found || master == kNoMaster) return 0.0;
  return double(heardTimeOfIndex(master)) / 1e9;
}
