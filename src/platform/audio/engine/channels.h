#pragma once
// The engine's channel registry, as the stream kinds outside the engine core (MIDI)
// use it. The core implements these; they are safe to call from any thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/engine/source.h"

namespace quorvel::audio {

// Makes `src` a channel. flags: BASS_STREAM_DECODE, BASS_SAMPLE_FLOAT, BASS_STREAM_AUTOFREE,
// BASS_SAMPLE_LOOP as given to the creating call. Returns the handle, or 0 with the error
// set (BASS_ERROR_INIT when no device was initialised and the channel is not DECODE).
DWORD createChannel(std::unique_ptr<Source> src, DWORD flags);

// Runs fn on the channel's source while no render of it is under way (the engine's
// per-channel lock is held). Returns false and sets BASS_ERROR_HANDLE for an unknown
// handle. fn must not call back into the BASS_* API for the same channel.
bool withSource(DWORD handle, const std::function<void(Source&)>& fn);

// A change of a source's state from outside: a MIDI event or a source attribute.
struct SourceChange {
  enum class Kind : uint8_t { MidiEvent, Attribute } kind = Kind::MidiEvent;
  int chan = 0;
  DWORD what = 0;  // the MIDI event type or the attribute
  DWORD param = 0;
  float value = 0.0f;
  bool sameTarget(const SourceChange& o) const {
    return kind == o.kind && chan == o.chan && what == o.what;
  }
};
// Applies `change` now when no render of the channel is under way on another thread, else
// hands it to that render, which applies it before its next block: the caller never waits
// for a render. Returns BASS_OK or the error (BASS_ERROR_HANDLE for a channel of another
// kind, BASS_ERROR_ILLPARAM for a value out of range).
int changeSource(DWORD handle, const SourceChange& change);

// Sets the calling thread's error code (read by BASS_ErrorGetCode).
void setError(int code);

}  // namespace quorvel::audio
