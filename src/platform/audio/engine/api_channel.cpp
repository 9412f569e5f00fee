// The channel calls of the public API: transport, positions, attributes, levels and data,
// syncs, DSPs and effects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/engine/heard.h"
#include "platform/audio/engine/output.h"
#include "platform/audio/engine/registry.h"
#include "platform/audio/engine/render.h"
#include "platform/audio/engine/shims.h"
#include "platform/audio/engine/syncs.h"
#include "platform/audio/quorvel_audio.h"

using namespace quorvel::audio;

// ---- transport ------------------------------------------------------------------------------
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  // A recording has no source to prepare or rewind, so only its state changes and the update
  // thread is not woken.
  if (c->isRecord) {
    c->state.store(BASS_ACTIVE_PLAYING);
    return ok();
  }
  // A decoding channel is pulled by its caller through BASS_ChannelGetData, so it has nothing to
  // start.
  if (isDecode(*c)) return fail(BASS_ERROR_DECODE);
  if (!engineInitialised()) return fail(BASS_ERROR_INIT);
  if (outputState().out && outputState().out->failed.load()) return fail(BASS_ERROR_START);
  {
    std::lock_guard lk(c->lock);
    if (!c->src) return fail(BASS_ERROR_HANDLE);
    c->src->prepareToPlay();  // here, not in the update thread's first render
    // Without restart, a channel that has not ended goes on from where its source stands. One that
    // has ended is rewound in either case, since its source has nothing left to give. The markers
    // describe positions before the jump and go with it.
    if (restart || c->ended) {
      c->src->seekFrames(0);
      c->markers.clear();
      c->ended = false;
    }
    // Left set, an earlier end would make BASS_ChannelIsActive turn the channel to stopped as soon
    // as the heard index is at or past the old endMaster.
    c->endPending = false;
    c->state.store(BASS_ACTIVE_PLAYING);
  }
  wakeUpdateThread();
  return ok();
}

BOOL BASS_ChannelPause(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (isDecode(*c)) return fail(BASS_ERROR_DECODE);
  // Only a playing channel can be paused, so a second pause in a row fails with BASS_ERROR_NOPLAY
  // and changes nothing. The channel's lock is not taken: the call does not wait for a render.
  if (c->state.load() != BASS_ACTIVE_PLAYING) return fail(BASS_ERROR_NOPLAY);
  // What was rendered ahead plays out: dropping it would lose that much of the song at
  // resume, since the source has already moved past it.
  c->state.store(BASS_ACTIVE_PAUSED);
  return ok();
}

BOOL BASS_ChannelStop(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (c->isRecord) {
    stopRecordChannel(handle, false);
    c->state.store(BASS_ACTIVE_STOPPED);
    return ok();
  }
  // The exchange reads and replaces the state in one step, so of two stops at the same time only
  // one sees the channel playing and drops the unheard sound.
  const bool wasPlaying = c->state.exchange(BASS_ACTIVE_STOPPED) == BASS_ACTIVE_PLAYING;
  if (wasPlaying) dropUnheard(*c);
  bool insideRender = false;
  {
    // Waits for a render under way, whose DSPs and mix-time syncs would run after we return.
    std::lock_guard lk(c->lock);
    // Holding the lock while renderThread is this thread means that the call comes from a callback
    // inside that render. The lock must be recursive for such a call to get this far.
    insideRender = c->renderThread == std::this_thread::get_id();
  }
  // The channel's lock is released by now, because a sync callback that is waited for may itself
  // call into this channel. From inside a render the call does not wait at all.
  retireQueued(handle, Retire::Syncs, 0, insideRender ? Wait::No : Wait::Yes);
  return ok();
}

// Works the state out as well as reading it: a failed output, or an end that has now been heard,
// is stored as stopped by the poll that notices it. An unknown handle also counts as stopped, with
// the error left set.
DWORD BASS_ChannelIsActive(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return BASS_ACTIVE_STOPPED;
  setError(BASS_OK);
  if (c->isRecord) return static_cast<DWORD>(c->state.load());
  std::lock_guard lk(c->lock);
  // Decoding channels do not use the state field here: they count as playing until their source
  // has ended or is gone.
  if (isDecode(*c)) return (c->ended || !c->src) ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
  if (outputState().out && outputState().out->failed.load()) c->state.store(BASS_ACTIVE_STOPPED);
  int st = c->state.load();
  // The source ends before its last sound is heard, because rendering runs ahead. With endMaster
  // at 88200 and the heard index at 87000 the channel still reports playing; from 88200 on it
  // reports stopped.
  if (st == BASS_ACTIVE_PLAYING && c->endPending && heardIndex() >= c->endMaster) {
    c->state.store(BASS_ACTIVE_STOPPED);
    st = BASS_ACTIVE_STOPPED;
  }
  return static_cast<DWORD>(st);
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  if (mode == BASS_POS_MIDI_TICK) {
    // A negative tick position means that the source does not count in ticks.
    if (c->src->positionTicks() < 0) {
      setError(BASS_ERROR_NOTAVAIL);
      return kQFail;
    }
    setError(BASS_OK);
    // Ticks are not linear in frames across tempo changes: ask the source when it can tell.
    const int64_t t = c->src->ticksAtFrame(heardPosition(*c, false));
    // A negative answer from the source means it cannot convert this frame, and the heard position
    // kept in ticks is used instead.
    return static_cast<QWORD>(t >= 0 ? t : heardPosition(*c, true));
  }
  if (mode != BASS_POS_BYTE) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  setError(BASS_OK);
  // The position is what is heard now, not how far the source has been read. With 4 bytes per
  // frame, 44100 heard frames give 176400.
  return static_cast<QWORD>(heardPosition(*c, false)) * c->bytesPerFrame();
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) return fail(BASS_ERROR_NOTAVAIL);
  bool done = false;
  if (mode == BASS_POS_MIDI_TICK) {
    done = c->src->seekTicks(static_cast<int64_t>(pos));
  } else if (mode == BASS_POS_BYTE) {
    const int64_t len = c->src->lengthFrames();
    // The division drops a partial frame: with 4 bytes per frame, byte 10 becomes frame 2.
    const int64_t f = static_cast<int64_t>(pos / c->bytesPerFrame());
    // Seeking exactly to the end is allowed. A negative length means it is unknown, and then
    // seekFrames alone decides.
    if (len >= 0 && f > len) return fail(BASS_ERROR_POSITION);
    done = c->src->seekFrames(f);
  } else {
    return fail(BASS_ERROR_NOTAVAIL);
  }
  // A refused seek returns before the end flags and markers are touched, so the bookkeeping still
  // fits the old position.
  if (!done) return fail(BASS_ERROR_POSITION);
  c->ended = false;
  c->endPending = false;
  c->markers.clear();
  // Sound already rendered from the old position would otherwise play before the new one is heard.
  if (c->state.load() == BASS_ACTIVE_PLAYING) dropUnheard(*c);
  // A decoding channel has no place in the output, so its sync carries kNoMaster; others carry the
  // number of frames written so far.
  const uint64_t master = isDecode(*c)
                              ? kNoMaster
                              : (outputState().out ? outputState().out->written.load() : kNoMaster);
  fireSyncs(*c, BASS_SYNC_SETPOS, 0, master);
  if (c->state.load() == BASS_ACTIVE_PLAYING) wakeUpdateThread();  // an ended channel plays again
  return ok();
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  // A mode that is neither ticks nor bytes becomes -1, and so shares the error path with a source
  // that does not know its length.
  const int64_t n = mode == BASS_POS_MIDI_TICK ? c->src->lengthTicks()
                    : mode == BASS_POS_BYTE    ? c->src->lengthFrames()
                                               : -1;
  if (n < 0) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  setError(BASS_OK);
  // Ticks are returned as they are and frames are turned into bytes: 1000 frames at 4 bytes each
  // give 4000.
  return mode == BASS_POS_BYTE ? static_cast<QWORD>(n) * c->bytesPerFrame() : static_cast<QWORD>(n);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  auto c = channelOrError(handle);
  if (!c) return -1.0;
  if (pos == kQFail) {
    setError(BASS_ERROR_ILLPARAM);
    return -1.0;
  }
  setError(BASS_OK);
  // The integer division comes first, so a position inside a frame counts as the start of that
  // frame. The rate is the engine's, not the file's: at 4 bytes per frame, 176400 and 176403 both
  // give 1.0 second.
  return static_cast<double>(pos / c->bytesPerFrame()) / kRate;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  // Written as a negated comparison so that NaN is refused along with negative times.
  if (!(pos >= 0.0)) {
    setError(BASS_ERROR_ILLPARAM);
    return kQFail;
  }
  setError(BASS_OK);
  // Rounding to whole frames before multiplying keeps the result on a frame boundary: 0.5 seconds
  // is 22050 frames, or 88200 bytes at 4 bytes per frame.
  return static_cast<QWORD>(std::llround(pos * kRate)) * c->bytesPerFrame();
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (attrib == BASS_ATTRIB_VOL) {
    // The negated test also refuses NaN. There is no upper limit at 1.0.
    if (!(value >= 0.0f)) return fail(BASS_ERROR_ILLPARAM);
    c->volume.store(value);
    if (c->state.load() != BASS_ACTIVE_PLAYING) {
      // Nothing sounds to ramp from: the next block starts at the new volume.
      std::lock_guard lk(c->lock);
      c->appliedVolume = value;
    }
    return ok();
  }
  if (attrib == BASS_ATTRIB_VOLDSP) {
    if (!(value >= 0.0f) || !std::isfinite(value)) return fail(BASS_ERROR_ILLPARAM);
    c->dspVolume.store(value);
    // Nothing sounds to ramp from; a render under way ramps to the new volume instead.
    std::unique_lock lk(c->lock, std::try_to_lock);
    if (lk.owns_lock() && c->state.load() != BASS_ACTIVE_PLAYING) c->appliedDspVolume = value;
    return ok();
  }
  // Source attributes (tempo, pitch) reach a playing channel at its next block, without
  // waiting for the one being rendered.
  SourceChange ch;
  // The fields chan and param keep their defaults, so for sameTarget two changes of the same
  // attribute have the same target.
  ch.kind = SourceChange::Kind::Attribute;
  ch.what = attrib;
  ch.value = value;
  const int err = changeSource(handle, ch);
  // The handle was found above, so BASS_ERROR_HANDLE from changeSource normally means a channel of
  // another kind; the caller is told that the attribute does not fit.
  if (err != BASS_OK) return fail(err == BASS_ERROR_HANDLE ? BASS_ERROR_ILLTYPE : err);
  return ok();
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!value) return fail(BASS_ERROR_ILLPARAM);
  if (attrib == BASS_ATTRIB_VOL) {
    *value = c->volume.load();
    return ok();
  }
  if (attrib == BASS_ATTRIB_VOLDSP) {
    *value = c->dspVolume.load();
    return ok();
  }
  if (attrib == BASS_ATTRIB_FREQ) {
    *value = static_cast<float>(kRate);
    return ok();
  }
  std::lock_guard lk(c->lock);
  // An attribute set during a render may still be waiting for the next block. Applying the queue
  // first lets the caller read back what it has just set.
  applyQueuedChanges(*c);
  if (!c->src || !c->src->getAttribute(attrib, value)) return fail(BASS_ERROR_ILLTYPE);
  return ok();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  std::lock_guard lk(c->lock);
  info->freq = kRate;
  info->chans = c->src ? c->src->origChans() : kChans;
  info->flags = c->flags;
  info->ctype = c->src ? c->src->ctype() : BASS_CTYPE_RECORD;
  // This follows the flags the channel was created with, not the sample size in the file.
  info->origres = (c->flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
  info->plugin = 0;
  info->sample = 0;
  // The pointer leads into the channel's own string, so it must not be used once the channel is
  // gone.
  info->filename = c->filename.empty() ? nullptr : c->filename.c_str();
  return ok();
}

namespace {
// Packs the left peak into the low 16 bits and the right peak into the high 16 bits. Full scale is
// 32768, and louder samples are held there so that each value fits its half: 0.5 on the left and
// 1.0 on the right give 0x80004000.
DWORD peakLevel(const float* buf, size_t frames) {
  float l = 0.0f, r = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    l = std::max(l, std::fabs(buf[2 * i]));
    r = std::max(r, std::fabs(buf[2 * i + 1]));
  }
  const auto q = [](float v) {
    return static_cast<DWORD>(std::lrint(std::min(v, 1.0f) * 32768.0f));
  };
  return q(l) | (q(r) << 16);
}
constexpr size_t kLevelFrames = 882;  // 20 ms
}  // namespace

DWORD BASS_ChannelGetLevel(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return ~DWORD{0};
  if (c->isRecord) {
    if (c->state.load() != BASS_ACTIVE_PLAYING) {
      setError(BASS_ERROR_NOPLAY);
      return ~DWORD{0};
    }
    setError(BASS_OK);
    return c->recordLevel.load();
  }
  std::vector<float> buf(kLevelFrames * 2);
  std::lock_guard lk(c->lock);
  if (isDecode(*c)) {
    // Asking a decoding channel for its level renders the next 882 frames and so uses them up: a
    // later BASS_ChannelGetData starts after them.
    const size_t n = render(*c, buf.data(), kLevelFrames, kNoMaster);
    if (n == 0) {
      setError(BASS_ERROR_ENDED);
      return ~DWORD{0};
    }
    setError(BASS_OK);
    return peakLevel(buf.data(), n);
  }
  if (c->state.load() != BASS_ACTIVE_PLAYING) {
    setError(BASS_ERROR_NOPLAY);
    return ~DWORD{0};
  }
  // For a playing channel the level is taken from the history at the heard index, which leaves the
  // source where it is.
  readHist(*c, buf.data(), kLevelFrames, heardIndex());
  setError(BASS_OK);
  return peakLevel(buf.data(), kLevelFrames);
}

namespace quorvel::audio {
void fftMagnitudes(const float* mono2048, float* out1024);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  auto c = channelOrError(handle);
  if (!c) return ~DWORD{0};
  // The comma expression sets the error, throws away the value of fail and returns all bits set,
  // since 0 is a valid count here.
  if (c->isRecord) return fail(BASS_ERROR_NOTAVAIL), ~DWORD{0};
  std::lock_guard lk(c->lock);
  if (!c->src) return fail(BASS_ERROR_HANDLE), ~DWORD{0};
  const bool decode = isDecode(*c);
  if (length == BASS_DATA_FFT2048) {
    std::vector<float> st(2048 * 2), mono(2048);
    size_t n = 2048;
    if (decode) {
      c->markers.clear();  // pulled by the caller: no mixer's heard position holds now
      n = render(*c, st.data(), 2048, kNoMaster);
      if (n == 0) return fail(BASS_ERROR_ENDED), ~DWORD{0};
      // A short render at the end of the source is filled up with silence, so the transform still
      // gets its 2048 frames.
      std::fill(st.begin() + static_cast<std::ptrdiff_t>(n * 2), st.end(), 0.0f);
    } else {
      readHist(*c, st.data(), 2048, heardIndex());
    }
    for (size_t i = 0; i < 2048; ++i) mono[i] = 0.5f * (st[2 * i] + st[2 * i + 1]);
    // The result is 1024 floats, and the buffer must have room for them. With a null buffer a
    // decoding channel still moves on.
    if (buffer) fftMagnitudes(mono.data(), static_cast<float*>(buffer));
    setError(BASS_OK);
    // Counts the sound that was used, in the channel's own format, not the bytes written to the
    // buffer: 2048 frames at 4 bytes each give 8192.
    return decode ? static_cast<DWORD>(n * c->bytesPerFrame()) : 2048 * c->bytesPerFrame();
  }
  if (length == BASS_DATA_AVAILABLE) {
    setError(BASS_OK);
    return 0;
  }
  // The top four bits are flags and only the float flag is accepted, so a request for another
  // transform size ends here instead of being read as a huge length.
  if ((length & 0xf0000000) & ~BASS_DATA_FLOAT) return fail(BASS_ERROR_ILLPARAM), ~DWORD{0};
  const bool asFloat = (length & BASS_DATA_FLOAT) || (c->flags & BASS_SAMPLE_FLOAT);
  const DWORD bytes = length & 0x0fffffff;
  const DWORD outBpf = asFloat ? 8 : 4;
  // Only whole frames are delivered: a request for 10 bytes of 16-bit stereo gives 2 frames and
  // returns 8.
  const size_t frames = bytes / outBpf;
  if (!buffer && frames) return fail(BASS_ERROR_ILLPARAM), ~DWORD{0};
  std::vector<float> tmp(frames * 2);
  size_t n = frames;
  if (decode) {
    if (c->ended) return fail(BASS_ERROR_ENDED), ~DWORD{0};
    c->markers.clear();
    n = render(*c, tmp.data(), frames, kNoMaster);
    if (n == 0 && frames > 0) return fail(BASS_ERROR_ENDED), ~DWORD{0};
  } else {
    readHist(*c, tmp.data(), frames, heardIndex());
  }
  if (asFloat) {
    std::memcpy(buffer, tmp.data(), n * 8);
  } else {
    auto* o = static_cast<int16_t*>(buffer);
    // Clamping comes before the conversion because a louder sample would not fit 16 bits: 1.2
    // becomes 32767 and -1.2 becomes -32767.
    for (size_t i = 0; i < n * 2; ++i)
      o[i] = static_cast<int16_t>(std::lrint(std::clamp(tmp[i], -1.0f, 1.0f) * 32767.0f));
  }
  setError(BASS_OK);
  return static_cast<DWORD>(n * outBpf);
}

// ---- syncs, DSP, FX ------------------------------------------------------------------------
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!proc) return fail(BASS_ERROR_ILLPARAM);
  SyncEntry s;
  // The two modifier bits are moved into their own fields, so the switch below compares the bare
  // type.
  s.type = type & ~(BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME);
  s.mixtime = (type & BASS_SYNC_MIXTIME) != 0;
  s.onetime = (type & BASS_SYNC_ONETIME) != 0;
  switch (s.type) {
    case BASS_SYNC_POS:
    case BASS_SYNC_END:
    case BASS_SYNC_SETPOS:
    case BASS_SYNC_FREE:
    case BASS_SYNC_MIDI_LYRIC:
    case BASS_SYNC_MIDI_TEXT:
    case BASS_SYNC_MIDI_EVENT:
      break;
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
  s.param = param;
  s.proc = proc;
  s.user = user;
  std::lock_guard lk(c->lock);
  s.handle = newHandle();  // under the lock: the list stays in handle order
  c->syncs.push_back(s);
  setError(BASS_OK);
  return s.handle;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  bool insideRender = false;
  {
    std::lock_guard lk(c->lock);
    // The erase count doubles as the lookup: zero means that this channel has no such sync.
    if (!std::erase_if(c->syncs, [&](const SyncEntry& s) { return s.handle == sync; }))
      return fail(BASS_ERROR_HANDLE);
    insideRender = c->renderThread == std::this_thread::get_id();
  }
  // Erasing the entry stops new calls, but one may already be queued for the dispatch, so it is
  // retired separately and after the lock is released. From inside a render the call does not
  // wait.
  retireQueued(handle, Retire::OneSync, sync, insideRender ? Wait::No : Wait::Yes);
  return ok();
}

namespace {
// Guards gFx. Setting and removing an effect take it only after letting go of the channel's lock,
// so those calls never hold both.
std::mutex gFxMutex;
std::unordered_map<DWORD, std::pair<DWORD, std::shared_ptr<FxUnit>>> gFx;  // fx -> channel, unit

std::atomic<uint64_t> gChainOrder{0};
// Keeps the chain sorted from high to low priority, with equal priorities in the order they were
// added. With priorities 5, 3, 3 in place, a new 4 goes after the 5 and a new 3 goes last. The
// caller must hold the channel's lock.
void insertChain(Channel& c, ChainEntry e) {
  e.order = ++gChainOrder;
  auto it = std::find_if(c.chain.begin(), c.chain.end(),
                         [&](const ChainEntry& x) { return x.priority < e.priority; });
  c.chain.insert(it, std::move(e));
}
}  // namespace

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!proc) return fail(BASS_ERROR_ILLPARAM);
  ChainEntry e;
  e.handle = newHandle();
  e.priority = priority;
  e.proc = proc;
  e.user = user;
  std::lock_guard lk(c->lock);
  insertChain(*c, e);
  setError(BASS_OK);
  return e.handle;
}

BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  std::lock_guard lk(c->lock);
  // The test for proc keeps this call to DSP entries: the handle of an effect is refused and must
  // go through BASS_ChannelRemoveFX.
  if (!std::erase_if(c->chain, [&](const ChainEntry& e) { return e.handle == dsp && e.proc; }))
    return fail(BASS_ERROR_HANDLE);
  return ok();
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  auto fx = makeFx(type);
  if (!fx) return fail(BASS_ERROR_ILLTYPE);
  ChainEntry e;
  e.handle = newHandle();
  e.priority = priority;
  // The chain and gFx share one unit, which is how BASS_FXSetParameters reaches the effect that is
  // running in the chain.
  e.fx = fx;
  {
    std::lock_guard lk(c->lock);
    insertChain(*c, e);
  }
  {
    std::lock_guard lk(gFxMutex);
    gFx[e.handle] = {handle, fx};
  }
  setError(BASS_OK);
  return e.handle;
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  {
    std::lock_guard lk(c->lock);
    // The test for fx is the counterpart of the one in BASS_ChannelRemoveDSP: a DSP handle is
    // refused here.
    if (!std::erase_if(c->chain, [&](const ChainEntry& e) { return e.handle == fx && e.fx; }))
      return fail(BASS_ERROR_HANDLE);
  }
  std::lock_guard lk(gFxMutex);
  gFx.erase(fx);
  return ok();
}

namespace {
// Returns shared ownership, so the unit stays alive for the caller even when the effect is removed
// on another thread meanwhile. Entries of freed channels are cleared on lookup.
std::shared_ptr<FxUnit> fxOf(HFX handle) {
  std::lock_guard lk(gFxMutex);
  auto it = gFx.find(handle);
  if (it == gFx.end()) return nullptr;
  // An effect whose channel was freed is gone too.
  if (!findChannel(it->second.first)) {
    gFx.erase(it);
    return nullptr;
  }
  return it->second.second;
}
}  // namespace

BOOL BASS_FXGetParameters(HFX handle, void* params) {
  auto fx = fxOf(handle);
  if (!fx) return fail(BASS_ERROR_HANDLE);
  if (!params) return fail(BASS_ERROR_ILLPARAM);
  if (!fx->getParams(params)) return fail(BASS_ERROR_ILLPARAM);
  return ok();
}

BOOL BASS_FXSetParameters(HFX handle, const void* params) {
  auto fx = fxOf(handle);
  if (!fx) return fail(BASS_ERROR_HANDLE);
  if (!params) return fail(BASS_ERROR_ILLPARAM);
  // Neither the channel's lock nor gFxMutex is held during this call. A refusal by the unit is
  // reported as a bad parameter.
  if (!fx->setParams(params)) return fail(BASS_ERROR_ILLPARAM);
  return ok();
}
