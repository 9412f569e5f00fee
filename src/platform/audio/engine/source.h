#pragma once
// What a channel plays: a producer of 44100 Hz interleaved stereo float frames.
// The engine owns sources; file decoders, tempo streams, mixers and MIDI streams
// are all sources. Kept small: MIDI and the other stream kinds live beside it.
#include <cstddef>
#include <cstdint>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChans = 2;

// Receives the events a source meets while rendering (MIDI lyric/text/tempo events,
// and the like). Called inline from read(), before the frames after the event are
// produced, with the frame offset of the event inside the current read() call.
class SyncSink {
 public:
  virtual ~SyncSink() = default;
  // type: BASS_SYNC_MIDI_LYRIC, BASS_SYNC_MIDI_TEXT, BASS_SYNC_MIDI_EVENT ...
  // param: for MIDI_EVENT the event type (e.g. MIDI_EVENT_TEMPO); data: the sync's data value.
  virtual void onSourceEvent(DWORD type, DWORD param, DWORD data, size_t frameOffset) = 0;
  // The output index at which the frame `frameOffset` of the current read() will be heard;
  // all ones when the channel is decoded by its caller rather than played.
  virtual uint64_t outputIndexAt(size_t /*frameOffset*/) const { return ~uint64_t{0}; }
};

class Source {
 public:
  virtual ~Source() = default;

  // Render up to `frames` frames into `out` (frames * 2 floats). Returns the frames
  // produced; fewer than asked means the source has ended.
  virtual size_t read(float* out, size_t frames, SyncSink& sink) = 0;

  // Length in frames, -1 when unknown.
  virtual int64_t lengthFrames() const = 0;
  // Frame position of the next frame read() will produce.
  virtual int64_t positionFrames() const = 0;
  virtual bool seekFrames(int64_t frame) = 0;

  // MIDI positions; other sources answer -1 / false.
  virtual int64_t lengthTicks() const { return -1; }
  virtual int64_t positionTicks() const { return -1; }
  virtual bool seekTicks(int64_t /*tick*/) { return false; }
  // MIDI: the tick position at a source frame rendered lately (a playing channel is heard
  // behind its render position, across tempo changes); -1 when unknown.
  virtual int64_t ticksAtFrame(int64_t /*frame*/) const { return -1; }

  // The channel's declared format (positions in bytes are counted in it).
  virtual DWORD ctype() const = 0;
  virtual DWORD origFreq() const { return kRate; }
  virtual DWORD origChans() const { return kChans; }

  // Source-specific attributes (TEMPO, TEMPO_PITCH ...). VOL is the channel's own.
  virtual bool setAttribute(DWORD /*attrib*/, float /*value*/) { return false; }
  virtual bool getAttribute(DWORD /*attrib*/, float* /*value*/) const { return false; }
  // MIDI events (BASS_MIDI_StreamEvent); false for an event or value not taken.
  virtual bool sendEvent(int /*chan*/, DWORD /*event*/, DWORD /*param*/) { return false; }
  // Called before a playing channel starts, on the caller's thread: what the source would
  // otherwise make in its first render (a synthesizer) is made here.
  virtual void prepareToPlay() {}
};

}  // namespace quorvel::audio
