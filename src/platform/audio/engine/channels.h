#pragma once
// The engine's channel registry, as the stream kinds outside the engine core (MIDI)
// use it. The core implements these; they are safe to call from any thread.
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

// Sets the calling thread's error code (read by BASS_ErrorGetCode).
void setError(int code);

}  // namespace quorvel::audio
