// quorvel_take_offset [TKKK folder | BACKING.wav VOICE.wav]: prints how many milliseconds
// later than in the backing the same sound lies in the voice (negative: earlier).
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "record/latency_probe.h"

namespace {

// The channels' average; empty when the file cannot be read or is not 44.1 kHz.
std::vector<float> readMono(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(size_t(info.frames) * size_t(info.channels));
  const sf_count_t got = sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  if (info.samplerate != quorvel::record::kProbeRate) return {};
  std::vector<float> mono(static_cast<size_t>(got));
  for (size_t i = 0; i < mono.size(); ++i) {
    float s = 0;
    for (int c = 0; c < info.channels; ++c) s += all[i * size_t(info.channels) + size_t(c)];
    mono[i] = s / float(info.channels);
  }
  return mono;
}

}  // namespace

int main(int argc, char** argv) {
  std::string backing, voice;
  if (argc == 2) {
    backing = std::string(argv[1]) + "/BackingTrack.WAV";
    voice = std::string(argv[1]) + "/vocaltrack.wav";
  } else if (argc == 3) {
    backing = argv[1];
    voice = argv[2];
  } else {
    std::fprintf(stderr, "usage: %s TKKK-folder | BACKING.wav VOICE.wav\n", argv[0]);
    return 2;
  }
  const std::vector<float> b = readMono(backing), v = readMono(voice);
  if (b.empty() || v.empty()) {
    std::fprintf(stderr, "cannot read %s\n", (b.empty() ? backing : voice).c_str());
    return 1;
  }
  const int64_t lag = quorvel::record::offsetFrames(b, v, quorvel::record::kProbeRate / 10);
  std::printf("%.2f ms (%lld frames)\n", double(lag) * 1000.0 / quorvel::record::kProbeRate,
              static_cast<long long>(lag));
  return 0;
}
