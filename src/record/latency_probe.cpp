#include "record/latency_probe.h"

#include <algorithm>
#include <cmath>

namespace quorvel::record {
namespace {

constexpr int kLeadMs = 400;
constexpr int kBurstFrames = 132;  // 3 ms
constexpr int kBurstsAtMs[] = {0, 310, 690, 1010, 1420};
constexpr int kTailMs = 300;

// The burst frames of a probe: the only ones the correlation needs.
std::vector<int64_t> support(const std::vector<float>& probe) {
  std::vector<int64_t> s;
  for (size_t i = 0; i < probe.size(); ++i)
    if (probe[i] != 0.0f) s.push_back(int64_t(i));
  return s;
}

// Each frame less the one before: the probe's noise keeps its level, while hum, rumble and
// the low notes of a room are cut far down and no longer mask it.
std::vector<float> differenced(const std::vector<float>& x) {
  std::vector<float> d(x.size());
  for (size_t i = 0; i < x.size(); ++i) d[i] = x[i] - (i ? x[i - 1] : 0.0f);
  return d;
}

}  // namespace

std::vector<float> latencyProbe() {
  const int64_t lead = int64_t(kLeadMs) * kProbeRate / 1000;
  const int64_t last = lead + int64_t(kBurstsAtMs[std::size(kBurstsAtMs) - 1]) * kProbeRate / 1000;
  std::vector<float> p(size_t(last + kBurstFrames + kTailMs * kProbeRate / 1000), 0.0f);
  uint32_t seed = 0x2545F491u;
  for (int ms : kBurstsAtMs) {
    const int64_t at = lead + int64_t(ms) * kProbeRate / 1000;
    for (int i = 0; i < kBurstFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23);
      const float window =
          0.5f - 0.5f * std::cos(2.0f * float(M_PI) * float(i + 1) / float(kBurstFrames + 1));
      p[size_t(at + i)] = 0.5f * noise * window;
    }
  }
  return p;
}

ProbeMatch findProbe(const std::vector<float>& recordedIn, const std::vector<float>& probeIn,
                     int64_t from, int64_t to) {
  ProbeMatch m;
  const std::vector<float> recorded = differenced(recordedIn), probe = differenced(probeIn);
  const std::vector<int64_t> s = support(probe);
  if (s.empty()) return m;
  // The probe may begin before the recording does: its bursts are what must be in it.
  from = std::max<int64_t>(from, -s.front());
  to = std::min<int64_t>(to, int64_t(recorded.size()) - 1 - s.back());
  if (to < from) return m;
  double pe = 0;
  for (int64_t i : s) pe += double(probe[size_t(i)]) * probe[size_t(i)];
  std::vector<double> score(size_t(to - from + 1), 0.0);
  for (int64_t lag = from; lag <= to; ++lag) {
    double xy = 0, re = 0;
    for (int64_t i : s) {
      const double r = recorded[size_t(lag + i)];
      xy += probe[size_t(i)] * r;
      re += r * r;
    }
    // A path may invert the signal: the match counts either way.
    score[size_t(lag - from)] = re > 0 ? std::fabs(xy) / std::sqrt(pe * re) : 0.0;
  }
  const auto best = std::max_element(score.begin(), score.end());
  m.at = from + (best - score.begin());
  m.score = *best;
  const int64_t apart = kProbeRate / 200;  // 5 ms
  for (size_t i = 0; i < score.size(); ++i)
    if (std::llabs(from + int64_t(i) - m.at) > apart) m.runnerUp = std::max(m.runnerUp, score[i]);
  return m;
}

int64_t offsetFrames(const std::vector<float>& backingIn, const std::vector<float>& voiceIn,
                     int64_t maxLag) {
  const std::vector<float> b = differenced(backingIn), v = differenced(voiceIn);
  const int64_t nb = int64_t(b.size()), nv = int64_t(v.size());
  int64_t bestLag = 0;
  double best = -1;
  for (int64_t lag = -maxLag; lag <= maxLag; ++lag) {
    // voice[i + lag] against backing[i]
    const int64_t i0 = std::max<int64_t>(0, -lag), i1 = std::min(nb, nv - lag);
    double xy = 0;
    for (int64_t i = i0; i < i1; ++i) xy += double(b[size_t(i)]) * v[size_t(i + lag)];
    if (std::fabs(xy) > best) {
      best = std::fabs(xy);
      bestLag = lag;
    }
  }
  return bestLag;
}

}  // namespace quorvel::record
