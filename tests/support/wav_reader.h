#pragma once
// WAV files read back the way another program would (libsndfile): the header's facts and
// the samples, for tests that check what was written. Any chunk layout libsndfile takes
// (extra LIST or fact chunks, odd chunk sizes, WAVE_FORMAT_EXTENSIBLE) and any sample type.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::testing {

struct WavFile {
  bool opened = false;
  int rate = 0, channels = 0;
  int format = 0;  // libsndfile's SF_FORMAT_*: container | sample type
  int64_t frames = 0;
  std::vector<float> samples;  // interleaved, full scale 1 (a 16-bit value over 32768)

  double seconds() const { return rate ? double(frames) / rate : 0; }
  std::vector<float> channel(int ch) const {
    std::vector<float> out;
    for (size_t i = size_t(ch); channels && i < samples.size(); i += size_t(channels))
      out.push_back(samples[i]);
    return out;
  }
  // The channels' average.
  std::vector<float> mono() const {
    std::vector<float> out;
    for (size_t i = 0; channels && i + size_t(channels) <= samples.size(); i += size_t(channels)) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += samples[i + size_t(c)];
      out.push_back(sum / float(channels));
    }
    return out;
  }
  // The samples as 16-bit values: exactly what a 16-bit file holds.
  std::vector<int16_t> pcm16() const {
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float s : samples)
      out.push_back(int16_t(std::lround(std::fmin(std::fmax(s * 32768.0f, -32768.0f), 32767.0f))));
    return out;
  }
};

// `path` is the name's bytes, so a name that is not UTF-8 opens too. A file libsndfile does
// not take comes back with opened false.
inline WavFile readWav(const std::string& path, bool withSamples = true) {
  WavFile w;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return w;
  w.opened = true;
  w.rate = info.samplerate;
  w.channels = info.channels;
  w.format = info.format;
  w.frames = info.frames;
  if (withSamples) {
    w.samples.resize(size_t(info.frames) * size_t(info.channels));
    w.samples.resize(size_t(sf_readf_float(f, w.samples.data(), info.frames)) *
                     size_t(info.channels));
  }
  sf_close(f);
  return w;
}

}  // namespace quorvel::testing
