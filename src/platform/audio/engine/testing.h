#pragma once
// Hooks for tests and benchmarks of the engine.
#include <cstddef>
#include <cstdint>

namespace quorvel::audio::testing {

// Makes the open output device fail as if it had been unplugged.
void failOutputDevice();
// Output latency of the open device, in frames (0 for the null device).
uint64_t outputLatencyFrames();
// How far the update thread renders ahead of the device, in frames.
uint64_t renderAheadFrames();
// Times the device found nothing to play while a channel was playing, since BASS_Init.
uint64_t outputUnderruns();
// Frames the update thread has handed the device so far; inside an output tap, where the
// block being handed over begins.
uint64_t outputWrittenFrames();
// When output frame `index` reached the ear (steady-clock nanoseconds); 0 until the output
// has played a second past it.
int64_t heardTimeOfOutputIndex(uint64_t index);
// Hands every block the update thread gives the device, master volume applied, to `tap`
// (on that thread). Off again with nullptr, which waits for a call under way.
using OutputTap = void(const float* stereo, size_t frames, void* user);
void tapOutput(OutputTap* tap, void* user = nullptr);
// True when BASS_Init opened a real output device (not the null device).
bool usingRealOutput();
// True when BASS_RecordInit opened a real capture device (not the null input).
bool usingRealInput();
// From the next BASS_RecordInit on, the capture reads the null input even where a device
// exists: blocks `speed` times faster than real time, each filled by `fill` (interleaved
// stereo; silence without one). Off again with on = false.
using NullInputFill = void(float* stereo, size_t frames, void* user);
void useNullInput(bool on, double speed = 1.0, NullInputFill* fill = nullptr, void* user = nullptr);
// Whether new tempo streams decode their file source ahead on a worker thread (default on).
void setDecodeAhead(bool on);

}  // namespace quorvel::audio::testing
