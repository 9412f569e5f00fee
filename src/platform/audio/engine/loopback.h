#pragma once
// The null devices joined: with QUORVEL_AUDIO_LOOPBACK=<milliseconds> the program plays into
// the null output and records from the null input, and what the output played reaches the
// input after that delay. The whole path of a take can then be measured without a card.
#include <cstddef>
#include <cstdint>

namespace quorvel::audio {

// The delay QUORVEL_AUDIO_LOOPBACK sets, in milliseconds; negative when the mode is off.
double loopbackDelayMs();

// Null output: `frames` stereo frames, the first of them heard at steady time `firstNs`.
// Each call follows the last without a gap (the null device plays on the clock).
void loopbackPlayed(const float* stereo, size_t frames, int64_t firstNs);
// The null output stopped: later captures hear silence.
void loopbackStopped();
// Null input: fills `frames` stereo frames whose last one reached the input at `lastNs`,
// with what the output played `delayMs` before. Waits while the output has not yet played
// that far (it may run late on a busy machine).
void loopbackCapture(float* stereo, size_t frames, int64_t lastNs, double delayMs);

}  // namespace quorvel::audio
