#include "platform/audio/midi/midi_source.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::audio::midi {

namespace {

// The limiter's ceiling (-1.5 dBFS) and its recovery per frame (a time constant of 0.4 s).
constexpr float kCeiling = 0.8414f;
const float kRelease = float(1.0 - std::exp(-1.0 / (0.4 * double(kRate))));

}  // namespace

MidiSource::MidiSource(std::shared_ptr<const SmfSong> song, DWORD flags,
                       std::vector<FontSlot> fonts)
    : song_(std::move(song)), flags_(flags), fonts_(std::move(fonts)) {
  // 100 is the volume reported until an event changes it; -1 stands for no override and, below,
  // for a key that is not sounding.
  volume_.fill(100);
  volOverride_.fill(-1);
  for (auto& ch : sounding_) ch.fill(-1);
  anchorAtSegment(song_->tempoMap.front());
  noteAnchor(true);
}

MidiSource::~MidiSource() {
  // The synth was built on the settings, so it has to go before them.
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void MidiSource::ensureSynth() {
  if (synth_ || fonts_.empty()) return;
  quietFluidLog();
  if (!settings_) {
    settings_ = new_fluid_settings();
    if (!settings_) return;
    fluid_settings_setnum(settings_, "synth.sample-rate", double(kRate));
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
  }
  synth_ = new_fluid_synth(settings_);
  if (!synth_) return;
  attachFonts();
  // A synth made after a seek must hear the state the song is in.
  if (next_ > 0 || chasePending_ ||
      std::any_of(volOverride_.begin(), volOverride_.end(), [](int v) { return v >= 0; }))
    chaseTo(next_);
}

void MidiSource::attachFonts() {
  // FluidSynth looks presets up from the most recently added font down; the first
  // entry of the list must win.
  for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it)
    if (it->ref && it->ref->font) addProxy(synth_, it->ref->font);
  // The channels picked their presets before any font was there; the reset makes them look again.
  fluid_synth_program_reset(synth_);
}

void MidiSource::setFonts(std::vector<FontSlot> fonts) {
  if (synth_) {
    // The synth goes first: its channels still point into the old fonts' presets. It is
    // rebuilt on the next render, with the song's state chased to the current position.
    delete_fluid_synth(synth_);
    synth_ = nullptr;
  }
  fonts_ = std::move(fonts);
  for (auto& ch : sounding_) ch.fill(-1);
  // A stream that plays gets its new synth here, not in the update thread's next render.
  if (playing_) ensureSynth();
}

void MidiSource::prepareToPlay() {
  playing_ = true;
  ensureSynth();
}

void MidiSource::anchorAtSegment(const TempoSegment& s) {
  anchorFrame_ = s.frame;
  anchorTick_ = double(s.tick);
  tempo_ = fileTempo_ = s.tempo;
  fpt_ = s.fpt;
}

uint32_t MidiSource::scaled(uint32_t fileTempo) const {
  if (tempoFactor_ == 1.0f) return fileTempo;
  // Rounded half to even, as the tempo slider's own arithmetic is.
  const double t = std::nearbyint(double(tempoFactor_) * double(fileTempo));
  return uint32_t(std::clamp(t, 1.0, double(0xFFFFFF)));
}

// Re-anchors the clock here: what has played keeps its time, the rest follows `tempo`.
void MidiSource::setTempoHere(uint32_t tempo) {
  const double t = std::max(exactTickAt(frame_), double(lastTick_));
  anchorTick_ = t;
  anchorFrame_ = double(frame_);
  tempo_ = tempo;
  fpt_ = song_->framesPerTick(tempo);
  noteAnchor(false);
}

bool MidiSource::setAttribute(DWORD attrib, float value) {
  if (attrib != BASS_ATTRIB_MIDI_TEMPO_FACTOR || !(value > 0.0f) || !std::isfinite(value))
    return false;
  tempoFactor_ = value;
  setTempoHere(scaled(fileTempo_));
  return true;
}

bool MidiSource::getAttribute(DWORD attrib, float* value) const {
  if (attrib == BASS_ATTRIB_MIDI_TEMPO_FACTOR)
    *value = tempoFactor_;
  else if (attrib == BASS_ATTRIB_MIDI_FILE_TEMPO)
    *value = float(fileTempo_);  // exact: a tempo has 24 bits
  else
    return false;
  return true;
}

// Keeps recent anchors in a ring, each with the frame from which it holds, so ticksAtFrame() can
// answer for frames before the latest tempo change. A seek restarts the ring, since frames played
// before it belong to another run. When it is full the oldest entry is overwritten.
void MidiSource::noteAnchor(bool restart) {
  if (restart) pastCount_ = 0;
  pastHead_ = (pastHead_ + 1) % past_.size();
  past_[pastHead_] = PastAnchor{frame_, anchorFrame_, anchorTick_, fpt_};
  pastCount_ = std::min(pastCount_ + 1, past_.size());
}

int64_t MidiSource::ticksAtFrame(int64_t frame) const {
  for (size_t i = 0; i < pastCount_; ++i) {
    // Goes from the newest entry back. The size is added before subtracting because the indexes
    // are unsigned.
    const PastAnchor& a = past_[(pastHead_ + past_.size() - i) % past_.size()];
    // The oldest entry is used even for a frame before its start, so an early frame still gets an
    // estimate.
    if (a.from > frame && i + 1 < pastCount_) continue;
    const double t = a.tick + (double(frame) - a.frame) / a.fpt;
    // The small addition makes 479.9999999999 count as 480 and not 479.
    return std::clamp<int64_t>(int64_t(std::floor(t + 1e-9)), 0, song_->lengthTicks);
  }
  return -1;
}

double MidiSource::exactTickAt(int64_t frame) const {
  return anchorTick_ + (double(frame) - anchorFrame_) / fpt_;
}

int64_t MidiSource::positionTicks() const {
  // At the frame of the last event its tick is known exactly, so no rounding is needed.
  if (lastTickFrame_ == frame_) return lastTick_;
  // Between events the tick under way is rounded up (never past the next event's tick):
  // a position interpolated between two block ends then never falls short of an event
  // that lies between them.
  int64_t t = int64_t(std::ceil(exactTickAt(frame_) - 1e-9));
  t = std::max(t, lastTick_);
  return std::clamp<int64_t>(t, 0, song_->lengthTicks);
}

void MidiSource::render(float* out, size_t frames) {
  if (!synth_) {
    std::memset(out, 0, frames * kChans * sizeof(float));
    return;
  }
  fluid_synth_write_float(synth_, int(frames), out, 0, 2, out, 1, 2);
  const float vol = fonts_.front().ref->volume.load(std::memory_order_relaxed);
  if (vol != 1.0f)
    for (size_t i = 0; i < frames * kChans; ++i) out[i] *= vol;
  limit(out, frames);
}

void MidiSource::limit(float* out, size_t frames) {
  // The gain drops at once to keep a frame at the ceiling and recovers slowly, so a loud
  // song is turned down rather than clipped; one that stays below is left untouched.
  for (size_t i = 0; i < frames; ++i) {
    float* f = out + i * kChans;
    const float peak = std::max(std::fabs(f[0]), std::fabs(f[1]));
    const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
    if (limitGain_ < 1.0f) {
      limitGain_ += (1.0f - limitGain_) * kRelease;
      if (limitGain_ > 0.99999f) limitGain_ = 1.0f;  // recovered: untouched again
    }
    limitGain_ = std::min(limitGain_, allowed);
    if (limitGain_ < 1.0f) {
      f[0] *= limitGain_;
      f[1] *= limitGain_;
    }
  }
}

size_t MidiSource::read(float* out, size_t frames, SyncSink& sink) {
  if (ended_) return 0;
  if (!synth_) ensureSynth();
  const std::vector<Event>& ev = song_->events;
  size_t done = 0;
  while (done < frames) {
    if (ended_) break;
    if (!atEnd_) {
      while (next_ < ev.size()) {
        const Event& e = ev[next_];
        int64_t f = eventFrame(anchorFrame_ + double(e.tick - anchorTick_) * fpt_);
        if (f > frame_) break;
        ++next_;
        // The sink may call back into this stream (mix-time syncs: tempo, seek).
        dispatch(e, done, sink);
      }
      int64_t until;
      if (next_ < ev.size()) {
        until = eventFrame(anchorFrame_ + double(ev[next_].tick - anchorTick_) * fpt_);
      } else {
        until = eventFrame(anchorFrame_ + double(song_->lengthTicks - anchorTick_) * fpt_);
        if (until <= frame_) {
          atEnd_ = true;
          if (synth_) fluid_synth_all_notes_off(synth_, -1);
          continue;
        }
      }
      size_t n = size_t(std::min<int64_t>(int64_t(frames - done), until - frame_));
      render(out + done * kChans, n);
      done += n;
      frame_ += int64_t(n);
    } else {
      // The voices are looked at every kTailStep frames of the tail, wherever the reads
      // fall: a song ends at the same frame however it is read.
      if (!synth_ || tail_ >= kMaxTailFrames ||
          (tail_ % kTailStep == 0 && fluid_synth_get_active_voice_count(synth_) == 0)) {
        ended_ = true;
        break;
      }
      size_t n = std::min<size_t>(
          {frames - done, size_t(kTailStep - tail_ % kTailStep), size_t(kMaxTailFrames - tail_)});
      render(out + done * kChans, n);
      done += n;
      frame_ += int64_t(n);
      tail_ += int64_t(n);
    }
  }
  return done;
}

void MidiSource::dispatch(const Event& e, size_t offset, SyncSink& sink) {
  lastTick_ = e.tick;
  lastTickFrame_ = frame_;
  switch (e.kind) {
    case EventKind::Channel: {
      applyChannel(e.status, e.d1, e.d2, true);
      const DWORD ch = DWORD(e.status & 0x0F) << 16;
      switch (e.status & 0xF0) {
        case 0x80:
          sink.onSourceEvent(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_NOTE, ch | e.d1, offset);
          break;
        case 0x90:
          sink.onSourceEvent(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_NOTE, ch | e.d1 | (DWORD(e.d2) << 8),
                             offset);
          break;
        case 0xB0:
          if (e.d1 == 7)
            sink.onSourceEvent(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_VOLUME, ch | e.d2, offset);
          break;
        case 0xC0:
          sink.onSourceEvent(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_PROGRAM, ch | e.d1, offset);
          break;
      }
      break;
    }
    case EventKind::Meta:
      if (e.status == kMetaTempo && e.tempo) {
        // A tempo event of the file ends any tempo set from outside.
        anchorFrame_ = anchorFrame_ + double(e.tick - anchorTick_) * fpt_;
        anchorTick_ = double(e.tick);
        fileTempo_ = e.tempo;
        tempo_ = scaled(e.tempo);
        fpt_ = song_->framesPerTick(tempo_);
        noteAnchor(false);
        // The tempo does not fit the 16-bit value word; it is passed whole (channel 0).
        sink.onSourceEvent(BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, e.tempo, offset);
      } else if (e.status == kMetaLyric && e.mark >= 0) {
        sink.onSourceEvent(BASS_SYNC_MIDI_LYRIC, 0, DWORD(e.mark), offset);
      } else if (e.status == kMetaText && e.mark >= 0) {
        sink.onSourceEvent(BASS_SYNC_MIDI_TEXT, 0, DWORD(e.mark), offset);
      }
      break;
    case EventKind::Sysex:
      applySysex(e);
      break;
  }
}

// sounding_ maps the written key to the one actually played. If key 60 was started as 62 and the
// transposition has changed since, its note-off still stops 62.
void MidiSource::noteOff(int ch, int key) {
  int k = sounding_[ch][key];
  if (k < 0) return;
  sounding_[ch][key] = -1;
  if (synth_) fluid_synth_noteoff(synth_, ch, k);
}

// `live` is true for events played or sent and false while chasing, when a volume from the file
// must not cancel an override.
void MidiSource::applyChannel(uint8_t status, uint8_t d1, uint8_t d2, bool live) {
  const int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      noteOff(ch, d1);
      break;
    case 0x90: {
      if (d2 == 0) {
        noteOff(ch, d1);
        break;
      }
      const int k = ch == 9 ? d1 : d1 + transpose_[ch];
      const int old = sounding_[ch][d1];
      // The same written key struck again under another transposition: the old pitch has to be
      // stopped now, because its entry is about to be overwritten.
      if (old >= 0 && old != k && synth_) fluid_synth_noteoff(synth_, ch, old);
      // A key moved out of range is not played. Key 120 raised by 12 would be 132, so it is marked
      // silent and its note-off does nothing.
      if (k < 0 || k > 127) {
        sounding_[ch][d1] = -1;
        break;
      }
      sounding_[ch][d1] = int8_t(k);
      if (synth_) fluid_synth_noteon(synth_, ch, k, d2);
      break;
    }
    case 0xA0: {
      const int k = sounding_[ch][d1];
      if (k >= 0 && synth_) fluid_synth_key_pressure(synth_, ch, k, d2);
      break;
    }
    case 0xB0:
      if (d1 == 7) {
        volume_[ch] = d2;
        if (live) volOverride_[ch] = -1;
      }
      // Controllers 120 and 123 silence the whole channel, so no key counts as sounding
      // afterwards.
      if (d1 == 120 || d1 == 123) sounding_[ch].fill(-1);
      if (synth_) fluid_synth_cc(synth_, ch, d1, d2);
      break;
    case 0xC0:
      program_[ch] = d1;
      if (synth_) fluid_synth_program_change(synth_, ch, d1);
      break;
    case 0xD0:
      if (synth_) fluid_synth_channel_pressure(synth_, ch, d1);
      break;
    case 0xE0:
      // Two 7-bit halves: d2 = 64 and d1 = 0 give 8192, the centre position.
      if (synth_) fluid_synth_pitch_bend(synth_, ch, (d2 << 7) | d1);
      break;
  }
}

void MidiSource::applySysex(const Event& e) {
  if (!synth_ || e.status != 0xF0 || e.dataLen == 0) return;
  const char* d = reinterpret_cast<const char*>(song_->bytes.data() + e.dataOff);
  int n = int(e.dataLen);
  // FluidSynth takes the message without its closing 0xF7.
  if (uint8_t(d[n - 1]) == 0xF7) --n;
  if (n > 0) fluid_synth_sysex(synth_, d, n, nullptr, nullptr, nullptr, 0);
}

// Replays all events before nextEvent from the start of the song, so the cost grows with the
// position. `force` does the work even without a synth, for getEvent().
void MidiSource::chaseTo(size_t nextEvent, bool force) {
  for (auto& ch : sounding_) ch.fill(-1);
  if (!synth_ && !force) {
    // Without a synth only the values GetEvent reports depend on the past: worked out
    // when asked, so a mark scan that seeks once per mark stays cheap.
    chasePending_ = true;
    return;
  }
  chasePending_ = false;
  volume_.fill(100);
  program_.fill(0);
  if (synth_) {
    fluid_synth_all_sounds_off(synth_, -1);
    fluid_synth_system_reset(synth_);
  }
  const std::vector<Event>& ev = song_->events;
  for (size_t i = 0; i < nextEvent && i < ev.size(); ++i) {
    const Event& e = ev[i];
    if (e.kind == EventKind::Channel) {
      const uint8_t type = e.status & 0xF0;
      // Notes and key pressure are left out, or all earlier notes would sound at once.
      if (type == 0x80 || type == 0x90 || type == 0xA0) continue;
      applyChannel(e.status, e.d1, e.d2, false);
    } else if (e.kind == EventKind::Sysex) {
      applySysex(e);
    }
  }
  // Volumes set from outside outlive a seek, so they go in last, over what the replay has set.
  for (int ch = 0; ch < 16; ++ch) {
    if (volOverride_[ch] < 0) continue;
    volume_[ch] = volOverride_[ch];
    if (synth_) fluid_synth_cc(synth_, ch, 7, volOverride_[ch]);
  }
}

bool MidiSource::seekFrames(int64_t frame) {
  if (frame < 0 || frame > song_->lengthFrames) return false;
  const std::vector<Event>& ev = song_->events;
  next_ = size_t(std::lower_bound(ev.begin(), ev.end(), frame,
                                  [](const Event& e, int64_t f) { return e.frame < f; }) -
                 ev.begin());
  anchorAtSegment(song_->segmentAtFrame(double(frame)));
  frame_ = frame;
  lastTick_ =
      (next_ < ev.size() && ev[next_].frame == frame)
          ? ev[next_].tick
          : std::min<int64_t>(int64_t(std::floor(exactTickAt(frame) + 1e-9)), song_->lengthTicks);
  lastTickFrame_ = frame;
  atEnd_ = ended_ = false;
  tail_ = 0;
  limitGain_ = 1.0f;
  noteAnchor(true);
  // The factor holds at the new place too.
  if (tempoFactor_ != 1.0f) setTempoHere(scaled(fileTempo_));
  chaseTo(next_);
  return true;
}

bool MidiSource::seekTicks(int64_t tick) {
  if (tick < 0 || tick > song_->lengthTicks) return false;
  const std::vector<Event>& ev = song_->events;
  next_ = size_t(std::lower_bound(ev.begin(), ev.end(), tick,
                                  [](const Event& e, int64_t t) { return e.tick < t; }) -
                 ev.begin());
  anchorAtSegment(song_->segmentAtTick(double(tick)));
  frame_ = song_->frameOfTick(tick);
  lastTick_ = tick;
  lastTickFrame_ = frame_;
  atEnd_ = ended_ = false;
  tail_ = 0;
  limitGain_ = 1.0f;
  noteAnchor(true);
  // The factor holds at the new place too.
  if (tempoFactor_ != 1.0f) setTempoHere(scaled(fileTempo_));
  chaseTo(next_);
  return true;
}

bool MidiSource::sendEvent(int chan, DWORD event, DWORD param) {
  if (chan < 0 || chan > 15) return false;
  switch (event) {
    case MIDI_EVENT_NOTE: {
      const DWORD key = param & 0xFF, vel = (param >> 8) & 0xFF;
      if (key > 127 || vel > 127) return false;
      applyChannel(uint8_t(0x90 | chan), uint8_t(key), uint8_t(vel), true);
      return true;
    }
    case MIDI_EVENT_PROGRAM:
      if (param > 127) return false;
      applyChannel(uint8_t(0xC0 | chan), uint8_t(param), 0, true);
      return true;
    case MIDI_EVENT_VOLUME:
      if (param > 127) return false;
      volume_[chan] = int(param);
      volOverride_[chan] = int(param);
      if (synth_) fluid_synth_cc(synth_, chan, 7, int(param));
      return true;
    case MIDI_EVENT_NOTESOFF:
      if (synth_) fluid_synth_all_notes_off(synth_, chan);
      sounding_[chan].fill(-1);
      return true;
    case MIDI_EVENT_TEMPO: {
      if (param == 0 || param > 0xFFFFFF) return false;
      // Re-anchor the clock here: what has played keeps its time, the rest follows the
      // new tempo until the file's next tempo event.
      setTempoHere(param);
      return true;
    }
    case MIDI_EVENT_TRANSPOSE:
      if (param > 200) return false;
      if (chan != 9) transpose_[chan] = int(param) - 100;  // drums keep their keys
      return true;
  }
  return false;
}

bool MidiSource::getEvent(int chan, DWORD event, DWORD* value) {
  if (chan < 0 || chan > 15) return false;
  // A seek without a synth puts off the replay until one of these two values is asked for. Tempo
  // and transposition do not depend on it.
  if (chasePending_ && (event == MIDI_EVENT_VOLUME || event == MIDI_EVENT_PROGRAM))
    chaseTo(next_, true);
  switch (event) {
    case MIDI_EVENT_TEMPO:
      *value = tempo_;
      return true;
    case MIDI_EVENT_VOLUME:
      *value = DWORD(volume_[chan]);
      return true;
    case MIDI_EVENT_PROGRAM:
      *value = DWORD(program_[chan]);
      return true;
    case MIDI_EVENT_TRANSPOSE:
      *value = DWORD(100 + transpose_[chan]);
      return true;
  }
  return false;
}

}  // namespace quorvel::audio::midi
