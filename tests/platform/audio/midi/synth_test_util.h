/*
 * Renders a MIDI source to interleaved stereo floats while a sink notes each reported event, then
 * reduces the audio to numbers a test can compare. A test passes its source and a RecordingSink to
 * renderAll, which moves the sink's base forward block by block so that hits from different blocks
 * share one time line. The output goes through mono before the measuring functions, which count
 * one value per frame. The pitch measurement takes the sample rate to be 44100.
 */
#pragma once
// Helpers for rendering MIDI sources in tests and measuring what came out.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/audio/midi/midi_source.h"
#include "platform/audio/midi/smf.h"
#include "platform/audio/midi/soundfonts.h"

namespace quorvel::testing {

using namespace quorvel::audio;
using namespace quorvel::audio::midi;

inline const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Hit {
  DWORD type, param, data;
  int64_t frame;
};

// Records every event the source reports, at its absolute frame; `onEvent` lets a test
// act inside the render, as a mix-time sync does.
class RecordingSink final : public SyncSink {
 public:
  void onSourceEvent(DWORD type, DWORD param, DWORD data, size_t offset) override {
    hits.push_back({type, param, data, base + int64_t(offset)});
    // The hit is stored first, so a callback finds it in hits too. The reference points into the
    // vector and must not be kept past the next event.
    if (onEvent) onEvent(hits.back());
  }
  // Only BASS_SYNC_MIDI_EVENT hits are filtered by param, and there the default 0 matches param 0
  // alone. For other types param is ignored.
  std::vector<Hit> of(DWORD type, DWORD param = 0) const {
    std::vector<Hit> r;
    for (const Hit& h : hits)
      if (h.type == type && (type != BASS_SYNC_MIDI_EVENT || h.param == param)) r.push_back(h);
    return r;
  }
  // First frame of the block being read: base 2048 and offset 10 give frame 2058.
  int64_t base = 0;
  std::vector<Hit> hits;
  std::function<void(const Hit&)> onEvent;
};

// Reads the source to its end in blocks; returns interleaved stereo.
inline std::vector<float> renderAll(MidiSource& src, RecordingSink& sink, size_t block = 1024,
                                    int64_t maxFrames = 600 * 44100) {
  std::vector<float> out;
  std::vector<float> buf(block * 2);
  // The limit is checked between blocks, so the result can run past it by less than one block.
  while (int64_t(out.size() / 2) < maxFrames) {
    sink.base = src.positionFrames();
    size_t n = src.read(buf.data(), block, sink);
    out.insert(out.end(), buf.begin(), buf.begin() + n * 2);
    if (n < block) break;
  }
  return out;
}

inline std::vector<FontSlot> timFont(float volume = 1.0f) {
  int err = 0;
  // Loaded on the first call and shared by later ones; a failed load is kept as well, so the list
  // then stays empty. Volume sits in a new FontRef each time.
  static std::shared_ptr<LoadedFont> font = LoadedFont::load(kSoundFont, &err);
  if (!font) return {};
  auto ref = std::make_shared<FontRef>();
  ref->font = font;
  ref->volume = volume;
  return {FontSlot{ref, -1, 0}};
}

inline std::shared_ptr<SmfSong> song(const std::vector<uint8_t>& bytes) {
  auto s = std::make_shared<SmfSong>();
  if (!parseSmf(bytes.data(), bytes.size(), *s)) return nullptr;
  return s;
}

inline std::vector<float> mono(const std::vector<float>& st) {
  std::vector<float> m(st.size() / 2);
  for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (st[2 * i] + st[2 * i + 1]);
  return m;
}

inline double rms(const std::vector<float>& m, size_t from, size_t n) {
  double s = 0;
  // Clipping the window to the signal lets a start past the end give 0 instead of a division by
  // zero.
  size_t end = std::min(m.size(), from + n);
  for (size_t i = from; i < end; ++i) s += double(m[i]) * m[i];
  return end > from ? std::sqrt(s / double(end - from)) : 0.0;
}

inline std::vector<double> envelope(const std::vector<float>& m, size_t window) {
  std::vector<double> e;
  // A last partial window is dropped: 2500 samples with a window of 1000 give two values.
  for (size_t i = 0; i + window <= m.size(); i += window) e.push_back(rms(m, i, window));
  return e;
}

inline double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0;
  double ma = std::accumulate(a.begin(), a.begin() + long(n), 0.0) / double(n);
  double mb = std::accumulate(b.begin(), b.begin() + long(n), 0.0) / double(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  // A constant series has no variance and counts as uncorrelated.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// Energy at the pitch of each MIDI key 24..107 (Goertzel), over m[from, from + n).
inline std::vector<double> keyEnergies(const std::vector<float>& m, size_t from, size_t n) {
  std::vector<double> e;
  for (int key = 24; key < 108; ++key) {
    double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    double c = 2 * std::cos(2 * M_PI * f / 44100.0), s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < m.size(); ++i) {
      double s0 = m[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // Power from the last two filter states. It grows with n, so compare only stretches of equal
    // length.
    e.push_back(s1 * s1 + s2 * s2 - c * s1 * s2);
  }
  return e;
}

// The key shift that best lines up two key-energy profiles.
inline int bestShift(const std::vector<double>& from, const std::vector<double>& to) {
  int best = 0;
  double bestScore = -1;
  // A positive shift means `to` is higher: at 2, from[10] is paired with to[12]. Ties keep the
  // lowest shift, so silence gives -24.
  for (int shift = -24; shift <= 24; ++shift) {
    std::vector<double> a, b;
    for (size_t i = 0; i < from.size(); ++i) {
      long j = long(i) + shift;
      if (j < 0 || j >= long(to.size())) continue;
      a.push_back(from[i]);
      b.push_back(to[size_t(j)]);
    }
    double score = correlation(a, b);
    if (score > bestScore) bestScore = score, best = shift;
  }
  return best;
}

inline bool haveSoundFont() {
  return std::filesystem::exists(kSoundFont);
}

}  // namespace quorvel::testing

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// body.
#define REQUIRE_SOUNDFONT()                                                        \
  do {                                                                             \
    if (!quorvel::testing::haveSoundFont())                                        \
      GTEST_SKIP() << "SoundFont not installed: " << quorvel::testing::kSoundFont; \
  } while (0)
