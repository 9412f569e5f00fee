#pragma once
// Small song files made by the tests: PCM WAV from a sample generator, MP3 through the
// lame encoder, ID3v2.3 tags with a SYLT frame, Lyrics3 and ID3v1 tags.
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

// An ID3v2.3 tag holding one SYLT frame (encoding 0, milliseconds) with these syllables.
std::string id3Sylt(const std::vector<std::pair<std::string, uint32_t>>& syllables,
                    uint8_t tagFlags = 0);
// A Lyrics3 v2.00 tag with one LYR field.
std::string lyrics3(const std::string& lyr);
// An ID3v1 tag; fields shorter than their size are padded with zero bytes.
std::string id3v1(const std::string& title, const std::string& artist);

void writeBytes(const QString& path, const std::string& bytes);

}  // namespace quorvel::testing
