#pragma once
// Small song files made by the tests: PCM WAV from a sample generator, MP3 through the
// lame encoder. Their tags come from id3_builder.h.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

// Sample of channel `ch` at frame `i` (44100 Hz), in -1..1.
using SampleFn = std::function<float(int64_t i, int ch)>;

float quietTone(int64_t i, int ch);
// A 10 ms click every 60/bpm seconds over silence.
SampleFn clickTrack(double bpm);

// 16-bit stereo PCM WAV at 44100 Hz.
void writeWav(const QString& path, double seconds, const SampleFn& sample = quietTone);
// The bytes of an MP3 of the given length (lame, 64 kbit/s mono); empty when lame failed.
std::string encodeMp3(const QString& workDir, double seconds, const SampleFn& sample = quietTone);

// False when the file could not be written whole.
bool writeBytes(const QString& path, const std::string& bytes);

}  // namespace quorvel::testing
