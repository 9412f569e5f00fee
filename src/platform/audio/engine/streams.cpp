// Stream kinds: file streams, user and dummy streams, tempo streams, mixers; tempo detection.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/audio/dsp/bpm.h"
#include "platform/audio/dsp/fft.h"
#include "platform/audio/dsp/stretcher.h"
#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

// Builds the stream kinds as Source implementations and the calls that create and control them.
// Audio is pulled: a read on a tempo stream or mixer calls pullChannelByHandle on its sources,
// which locks and renders each of those channels in turn, so one read can pass down through
// several channels. Sources are held by handle rather than by pointer, so one that has been freed
// shows up as a failed lookup in the next read. Creation hands the Source to createChannel, and
// later calls reach it again through withSource or the channel's lock.
std::string pathFromArg(const void* file, DWORD flags);

// Takes 2048 mono samples and writes 1024 magnitudes. The transform object is per thread, so
// callers on different threads need no lock.
void fftMagnitudes(const float* mono2048, float* out1024) {
  thread_local dsp::Fft2048 fft;
  fft.magnitudes(mono2048, out1024);
}

namespace {

// The 0 serves both as a false BOOL and as a null handle, so the functions that return a stream
// handle can return this directly.
BOOL fail(int code) {
  setError(code);
  return 0;
}

// A stream fed by a callback, or silence when there is none (the dummy stream).
class UserSource final : public Source {
 public:
  UserSource(STREAMPROC* proc, void* user, bool isFloat)
      : proc_(proc), user_(user), float_(isFloat) {}
  // Known only once createChannel has taken ownership of the source, so BASS_StreamCreate fills it
  // in afterwards. The callback receives it as its first argument.
  DWORD handle = 0;
  size_t read(float* out, size_t frames, SyncSink&) override {
    // Without a callback the block is always full, so the silence never ends. A frame is two
    // 4-byte floats, hence frames * 8.
    if (!proc_) {
      std::memset(out, 0, frames * 8);
      pos_ += static_cast<int64_t>(frames);
      return frames;
    }
    if (ended_) return 0;
    const DWORD bpf = float_ ? 8 : 4;
    buf_.resize(frames * bpf);
    DWORD got = proc_(handle, buf_.data(), static_cast<DWORD>(frames * bpf), user_);
    // The top bit of the callback's result marks the end and the other bits count bytes. With
    // 16-bit samples, 0x80000000 | 400 means 100 last frames: they are still delivered, and later
    // reads return 0.
    constexpr DWORD kEnd = 0x80000000;
    if (got & kEnd) {
      ended_ = true;
      got &= ~kEnd;
    }
    // Only whole frames count: 10 bytes at 4 bytes per frame give 2 frames and the other 2 bytes
    // are dropped. The cap at frames keeps the copy inside both buffers if the callback reports
    // more than it was asked for.
    const size_t n = std::min<size_t>(got / bpf, frames);
    if (float_) {
      std::memcpy(out, buf_.data(), n * 8);
    } else {
      const auto* s = reinterpret_cast<const int16_t*>(buf_.data());
      for (size_t i = 0; i < n * 2; ++i) out[i] = s[i] / 32768.0f;
    }
    pos_ += static_cast<int64_t>(n);
    return n;
  }
  int64_t lengthFrames() const override { return -1; }
  int64_t positionFrames() const override { return pos_; }
  bool seekFrames(int64_t) override { return false; }
  DWORD ctype() const override { return BASS_CTYPE_STREAM; }

 private:
  STREAMPROC* proc_;
  void* user_;
  bool float_;
  bool ended_ = false;
  int64_t pos_ = 0;
  std::vector<uint8_t> buf_;
};

// Tempo and pitch over a decoding channel. Positions are those of the source.
class TempoSource final : public Source {
 public:
  // srcPos is where the source stands now, so both position counters go on from there instead of
  // from 0.
  TempoSource(DWORD src, int64_t srcPos, DWORD srcChans)
      : src_(src), srcChans_(srcChans), st_(dsp::makeSoundTouchStretcher()) {
    pulled_ = srcPos;
    outPos_ = double(srcPos);
  }
  size_t read(float* out, size_t frames, SyncSink&) override {
    size_t got = 0;
    while (got < frames) {
      // Drains the stretcher before pulling more input, so that after a flush its tail is played
      // out before the stream reports its end.
      const size_t taken = st_->receive(out + 2 * got, frames - got);
      // Counts in source frames: with an inputPerOutput() of 2, 100 frames out move the position
      // by 200.
      outPos_ += double(taken) * st_->inputPerOutput();
      got += taken;
      if (got >= frames) break;
      // Nothing more will be put in after a flush, so the short count returned here tells render()
      // that the stream has ended.
      if (flushed_) break;
      bool ended = false;
      // The false leaves the source's own volume unapplied. A freed source reports ended with 0
      // frames, so the stream plays out what the stretcher holds and then ends.
      const size_t n = pullChannelByHandle(src_, in_.data(), kIn, false, &ended);
      if (n) {
        st_->put(in_.data(), n);
        pulled_ += static_cast<int64_t>(n);
      }
      if (ended || n < kIn) {
        st_->flush();
        flushed_ = true;
      }
    }
    return got;
  }
  // In source frames like the position, so the tempo does not change it.
  int64_t lengthFrames() const override { return channelLengthFrames(src_); }
  // The source frame of the next frame out: each frame out stands for the speed's worth of
  // source frames from the last seek on. Counting what is still held inside the stretcher
  // instead would miss what its overlap keeps, and put the position ~10 ms behind the audio.
  int64_t positionFrames() const override {
    // Once all is played out the answer is the exact input count, so rounding in outPos_ cannot
    // leave the final position short of the end and a position sync there unfired.
    if (flushed_ && st_->available() == 0) return pulled_;
    return std::clamp<int64_t>(std::llround(outPos_), 0, pulled_);
  }
  bool seekFrames(int64_t frame) override {
    // The source moves first: if it refuses, the stretcher and the counters stay as they were.
    // After a successful seek the old audio must be cleared and flushed_ reset, or read() would
    // play stale frames or end at once.
    if (!seekChannelFrames(src_, frame)) return false;
    st_->clear();
    pulled_ = frame;
    outPos_ = double(frame);
    flushed_ = false;
    return true;
  }
  DWORD ctype() const override { return BASS_CTYPE_STREAM_TEMPO; }
  DWORD origChans() const override { return srcChans_; }
  bool setAttribute(DWORD attrib, float value) override {
    // std::clamp would let a NaN through to the stretcher.
    if (!std::isfinite(value)) return false;
    if (attrib == BASS_ATTRIB_TEMPO) {
      // A change in percent from normal speed: -95 is a twentieth of it, 5000 is 51 times it. The
      // clamped value is stored, so getAttribute reports what is in effect.
      tempo_ = std::clamp(value, -95.0f, 5000.0f);
      st_->setTempoPercent(tempo_);
      return true;
    }
    if (attrib == BASS_ATTRIB_TEMPO_PITCH) {
      pitch_ = std::clamp(value, -60.0f, 60.0f);
      st_->setPitchSemitones(pitch_);
      return true;
    }
    return false;
  }
  // BASS_ATTRIB_TEMPO_FREQ can be read but not set; it is the fixed engine rate.
  bool getAttribute(DWORD attrib, float* value) const override {
    if (attrib == BASS_ATTRIB_TEMPO)
      *value = tempo_;
    else if (attrib == BASS_ATTRIB_TEMPO_PITCH)
      *value = pitch_;
    else if (attrib == BASS_ATTRIB_TEMPO_FREQ)
      *value = static_cast<float>(kRate);
    else
      return false;
    return true;
  }
  double rateRatio() const { return st_->rateRatio(); }
  DWORD source() const { return src_; }

 private:
  static constexpr size_t kIn = 1024;
  DWORD src_;
  DWORD srcChans_;
  std::unique_ptr<dsp::Stretcher> st_;
  std::vector<float> in_ = std::vector<float>(kIn * 2);
  // The source frame up to which input has been taken. It is also the upper bound for the reported
  // position.
  int64_t pulled_ = 0;
  // Fractional, because the source frames per output frame need not be a whole number and rounding
  // at each read would add up to drift.
  double outPos_ = 0.0;
  bool flushed_ = false;
  float tempo_ = 0.0f;
  float pitch_ = 0.0f;
};

// Sums its decoding sources at their VOL.
class MixerSource final : public Source {
 public:
  explicit MixerSource(DWORD flags) : flags_(flags) {}
  size_t read(float* out, size_t frames, SyncSink& sink) override {
    std::memset(out, 0, frames * 8);
    tmp_.resize(frames * 2);
    // All ones when the mixer is itself decoded by a caller; its sources then record no heard
    // positions.
    const uint64_t heardAt = sink.outputIndexAt(0);
    bool anyData = false;
    std::vector<DWORD> srcs;
    {
      // The list is copied so that m_ is not held while pulling, which runs the sources' sync and
      // DSP callbacks; one that reached add() or has() would lock m_ again on the same thread. A
      // source added meanwhile is mixed from the next read on.
      std::lock_guard lk(m_);
      srcs = sources_;
    }
    std::vector<DWORD> gone;
    // Sources that hold the mixer: those without NOHOLD, or all of them when none is.
    std::vector<bool> holds(srcs.size(), true);
    for (size_t i = 0; i < srcs.size(); ++i)
      if (const auto c = findChannel(srcs[i]))
        holds[i] = !(c->mixerFlags.load() & BASS_MIXER_CHAN_NOHOLD);
    // With no holder at all, nothing below could clear allEnded and a BASS_MIXER_END mixer would
    // stop at once.
    if (std::none_of(holds.begin(), holds.end(), [](bool h) { return h; }))
      holds.assign(srcs.size(), true);
    size_t longest = 0;
    // False for an empty list, so a mixer still waiting for its first source does not count as
    // ended.
    bool allEnded = !srcs.empty();
    for (size_t k = 0; k < srcs.size(); ++k) {
      const DWORD h = srcs[k];
      bool ended = false;
      // The true applies the source's volume with its ramp, and heardAt lets its position be told
      // as heard.
      const size_t n = pullChannelByHandle(h, tmp_.data(), frames, true, &ended, heardAt);
      for (size_t i = 0; i < n * 2; ++i) out[i] += tmp_[i];
      if (holds[k]) longest = std::max(longest, n);
      if (n && holds[k]) anyData = true;
      // ended is reported both for a source that has played out and for a handle that is gone;
      // only the lookup tells them apart.
      if (ended && !findChannel(h)) gone.push_back(h);  // freed
      if (!ended && holds[k]) allEnded = false;
      // An ended source stays: moved back, it plays again, as a package's track does
      // when the song is sought back after that track's end.
    }
    if (!gone.empty()) {
      // Removed by value, not by index, since sources_ may have grown since it was copied.
      std::lock_guard lk(m_);
      std::erase_if(sources_,
                    [&](DWORD h) { return std::find(gone.begin(), gone.end(), h) != gone.end(); });
      // Set only when a freed source is removed. It separates a mixer whose sources are all gone,
      // which may end, from one that never had any.
      hadSources_ = true;
    }
    bool empty;
    {
      std::lock_guard lk(m_);
      empty = sources_.empty();
    }
    size_t produced = frames;
    // Without BASS_MIXER_END the block is always full, padded with silence, so the mixer never
    // ends. With it, when the holding sources have all ended after 300 and 120 of 512 frames, 300
    // are returned and render() takes the short count as the end. Sound from a NOHOLD source past
    // that point is cut.
    if ((flags_ & BASS_MIXER_END) && (allEnded || (empty && hadSources_))) {
      produced = anyData ? longest : 0;
    }
    pos_ += static_cast<int64_t>(produced);
    return produced;
  }
  int64_t lengthFrames() const override { return -1; }
  int64_t positionFrames() const override { return pos_; }
  bool seekFrames(int64_t frame) override {
    // Only a rewind to 0 is accepted, and it resets just the counter: the sources stay where they
    // are.
    if (frame != 0) return false;
    pos_ = 0;
    return true;
  }
  DWORD ctype() const override { return BASS_CTYPE_STREAM_MIXER; }
  void add(DWORD h) {
    std::lock_guard lk(m_);
    sources_.push_back(h);
  }
  bool has(DWORD h) {
    std::lock_guard lk(m_);
    return std::find(sources_.begin(), sources_.end(), h) != sources_.end();
  }

 private:
  DWORD flags_;
  // Guards sources_, which add() and has() also use.
  std::mutex m_;
  std::vector<DWORD> sources_;
  bool hadSources_ = false;
  std::vector<float> tmp_;
  int64_t pos_ = 0;
};

DWORD makeChannel(std::unique_ptr<Source> src, DWORD flags, const std::string& name = {}) {
  const DWORD h = createChannel(std::move(src), flags);
  if (h && !name.empty()) {
    if (auto c = findChannel(h)) c->filename = name;
  }
  return h;
}

}  // namespace
}  // namespace quorvel::audio

using namespace quorvel::audio;

// Only the engine's own rate and channel count are taken, as UserSource does not convert them.
// flags decide whether the callback writes floats or 16-bit samples.
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
  if (freq != kRate || chans != kChans) return fail(BASS_ERROR_FORMAT);
  auto src = std::make_unique<UserSource>(proc, user, (flags & BASS_SAMPLE_FLOAT) != 0);
  // Taken before the move, and used only when createChannel returned a handle, since ownership has
  // passed on by then.
  auto* raw = src.get();
  const DWORD h = createChannel(std::move(src), flags);
  if (h) raw->handle = h;
  return h;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  // A decoding stream is pulled by its caller, so it can be opened before the engine is
  // initialised.
  if (!(flags & BASS_STREAM_DECODE) && !engineInitialised()) return fail(BASS_ERROR_INIT);
  int err = BASS_OK;
  std::string name;
  auto src = openFileSource(mem != 0, file, offset, length, flags, &name, &err);
  if (!src) return fail(err);
  // BASS_UNICODE describes the file argument, not the channel, so it is not kept in the channel's
  // flags.
  return makeChannel(std::move(src), flags & ~BASS_UNICODE, name);
}

// Never returns a handle. Data that is there, a non-empty memory block or an existing regular
// file, gives BASS_ERROR_FILEFORM; a missing file, a directory or an empty block gives
// BASS_ERROR_FILEOPEN.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD /*offset*/, DWORD length, DWORD flags,
                      DWORD /*freq*/) {
  // Tracker modules are not supported; say why the file was refused.
  if (!file) return fail(BASS_ERROR_FILEOPEN);
  if (mem) return fail(length ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN);
  struct stat st {};
  const std::string path = pathFromArg(file, flags);
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail(BASS_ERROR_FILEOPEN);
  return fail(BASS_ERROR_FILEFORM);
}

// ---- tempo --------------------------------------------------------------------------------
DWORD BASS_FX_GetVersion() {
  return 0x02040000 | 0x1200;
}

// The source must be a decoding channel, since the tempo stream pulls it by handle. The caller's
// float flag is ignored in favour of the source's.
HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags) {
  auto c = findChannel(chan);
  if (!c || c->isRecord) return fail(BASS_ERROR_HANDLE);
  if (!(c->flags & BASS_STREAM_DECODE)) return fail(BASS_ERROR_DECODE);
  if (!(flags & BASS_STREAM_DECODE) && !engineInitialised()) return fail(BASS_ERROR_INIT);
  int64_t pos = 0;
  DWORD chans = kChans;
  {
    // The position is read and the source replaced under one lock, so no render can move it in
    // between or meet the emptied pointer.
    std::lock_guard lk(c->lock);
    if (!c->src) return fail(BASS_ERROR_HANDLE);
    pos = c->src->positionFrames();
    chans = c->src->origChans();
    // The stretcher should never wait on the decoder: a file source decodes ahead.
    c->src = decodeAhead(std::move(c->src));
  }
  // The tempo stream's samples are in the source's format.
  const DWORD own =
      (flags & ~(BASS_FX_FREESOURCE | BASS_SAMPLE_FLOAT)) | (c->flags & BASS_SAMPLE_FLOAT);
  const DWORD h = makeChannel(std::make_unique<TempoSource>(chan, pos, chans), own, c->filename);
  if (!h) return 0;
  // The new channel records the source as its child. Without the flag, freeing the source stays
  // with the caller.
  if (flags & BASS_FX_FREESOURCE) {
    if (auto t = findChannel(h)) {
      std::lock_guard lk(t->lock);
      t->children.push_back(chan);
    }
  }
  return h;
}

float BASS_FX_TempoGetRateRatio(DWORD chan) {
  float ratio = 0.0f;
  bool isTempo = false;
  if (!withSource(chan, [&](Source& s) {
        if (auto* t = dynamic_cast<TempoSource*>(&s)) {
          ratio = static_cast<float>(t->rateRatio());
          isTempo = true;
        }
      }))
    return 0.0f;
  // Set when the channel exists but plays something other than a tempo stream.
  if (!isTempo) {
    setError(BASS_ERROR_HANDLE);
    return 0.0f;
  }
  setError(BASS_OK);
  return ratio;
}

// Seeks the channel to startSec, decodes up to endSec through the detector and leaves the channel
// where decoding stopped. The lock is taken per block, so the progress callback runs without it.
float BASS_FX_BPM_DecodeGet(DWORD chan, double startSec, double endSec, DWORD minMaxBPM,
                            DWORD flags, BPMPROGRESSPROC* proc, void* user) {
  auto c = findChannel(chan);
  if (!c || c->isRecord) {
    setError(BASS_ERROR_HANDLE);
    return 0.0f;
  }
  if (!(c->flags & BASS_STREAM_DECODE)) {
    setError(BASS_ERROR_DECODE);
    return 0.0f;
  }
  // Written as negations so that a NaN fails them too.
  if (!(startSec >= 0.0) || !(endSec > startSec)) {
    setError(BASS_ERROR_ILLPARAM);
    return 0.0f;
  }
  // The low 16 bits are the minimum and the high 16 the maximum: 0x00B4003C asks for 60 to 180.
  // Zero, or a maximum not above the minimum, falls back to 29 to 200.
  float minBpm = static_cast<float>(minMaxBPM & 0xffff);
  float maxBpm = static_cast<float>(minMaxBPM >> 16);
  if (minMaxBPM == 0 || !(maxBpm > minBpm)) {
    minBpm = 29.0f;
    maxBpm = 200.0f;
  }
  dsp::BpmDetector det;
  {
    std::lock_guard lk(c->lock);
    if (!c->src || !c->src->seekFrames(static_cast<int64_t>(std::llround(startSec * kRate)))) {
      setError(BASS_ERROR_POSITION);
      return 0.0f;
    }
    // render() returns nothing for an ended channel, so one that had already played out must be
    // reopened after the seek.
    c->ended = false;
  }
  const auto total = static_cast<size_t>(std::llround((endSec - startSec) * kRate));
  std::vector<float> buf(4096 * 2);
  size_t done = 0;
  while (done < total) {
    const size_t want = std::min<size_t>(4096, total - done);
    // Goes through the full render, so the detector hears the audio after the channel's DSP and FX
    // chain, and its syncs fire.
    const size_t n = pullChannel(*c, buf.data(), want);
    if (n) det.put(buf.data(), n);
    done += n;
    if (proc) proc(chan, 100.0f * static_cast<float>(done) / static_cast<float>(total), user);
    // A short block means the source ended before endSec. The tempo then comes from what was
    // decoded, and the last progress value stays below 100.
    if (n < want) break;
  }
  // The tempo is searched within the range, its octave chosen by the beat strength.
  const float bpm = det.result(minBpm, maxBpm);
  if (flags & BASS_FX_FREESOURCE) freeChannel(chan);
  // Set after the channel is freed, so the code the caller reads is the outcome of the detection.
  setError(bpm > 0.0f ? BASS_OK : BASS_ERROR_UNKNOWN);
  return bpm;
}

// The detector lives only inside BASS_FX_BPM_DecodeGet, so there is nothing to release and only
// the handle is checked.
BOOL BASS_FX_BPM_Free(DWORD handle) {
  if (!findChannel(handle)) return fail(BASS_ERROR_HANDLE);
  setError(BASS_OK);
  return 1;
}

BOOL BASS_FX_BPM_BeatFree(DWORD handle) {
  return BASS_FX_BPM_Free(handle);
}

// ---- mixer ---------------------------------------------------------------------------------
HSTREAM BASS_Mixer_StreamCreate(DWORD freq, DWORD chans, DWORD flags) {
  if (freq != kRate || chans != kChans) return fail(BASS_ERROR_FORMAT);
  // The flags go both to the source, which reads BASS_MIXER_END, and to the channel.
  return makeChannel(std::make_unique<MixerSource>(flags), flags);
}

BOOL BASS_Mixer_StreamAddChannel(HSTREAM handle, DWORD channel, DWORD /*flags*/) {
  auto m = findChannel(handle);
  if (!m) return fail(BASS_ERROR_HANDLE);
  auto c = findChannel(channel);
  // A mixer added to itself would pull itself while rendering.
  if (!c || c->isRecord || channel == handle) return fail(BASS_ERROR_HANDLE);
  if (!(c->flags & BASS_STREAM_DECODE)) return fail(BASS_ERROR_DECODE);
  bool isMixer = false, already = false;
  withSource(handle, [&](Source& s) {
    if (auto* mx = dynamic_cast<MixerSource*>(&s)) {
      isMixer = true;
      // A source listed twice would be pulled twice per block, mixing two successive blocks on top
      // of each other and running at double speed.
      already = mx->has(channel);
      if (!already) mx->add(channel);
    }
  });
  if (!isMixer) return fail(BASS_ERROR_HANDLE);
  if (already) return fail(BASS_ERROR_ALREADY);
  setError(BASS_OK);
  return 1;
}

// Changes only the flags in mask, and of those only BASS_MIXER_CHAN_NOHOLD; a mask of 0 just
// reads. Failure is all ones because 0 is a valid set of flags.
DWORD BASS_Mixer_ChannelFlags(DWORD handle, DWORD flags, DWORD mask) {
  const auto c = findChannel(handle);
  if (!c) {
    setError(BASS_ERROR_HANDLE);
    return ~DWORD{0};
  }
  mask &= BASS_MIXER_CHAN_NOHOLD;
  DWORD now = c->mixerFlags.load();
  // A failed exchange reloads now, so a change made by another thread is kept. After success now
  // still holds the old flags, which is why the return value is worked out again.
  while (!c->mixerFlags.compare_exchange_weak(now, (now & ~mask) | (flags & mask))) {
  }
  setError(BASS_OK);
  return (now & ~mask) | (flags & mask);
}
