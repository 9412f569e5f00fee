#pragma once
// Standard MIDI Files built byte by byte for tests: tracks of events placed by delta time
// or at absolute ticks, raw bytes where a test needs a broken file, and the header chunk.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// A delta time or length as a variable-length quantity.
inline void putVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

inline void putBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// One track chunk's events. The delta forms place an event after the one added before;
// the *At forms at an absolute tick, in any order (events on one tick keep the order they
// were added in). Written out sorted by tick.
class Track {
 public:
  // Status and data bytes as given: running status and broken events are the test's own.
  Track& ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    return at(last_ + delta, bytes);
  }
  Track& meta(uint32_t delta, uint8_t type, std::string_view data) {
    return metaAt(last_ + delta, type, data);
  }
  Track& tempo(uint32_t delta, uint32_t usPerQuarter) {
    return tempoAt(last_ + delta, usPerQuarter);
  }
  Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, ""); }

  Track& at(uint32_t tick, std::initializer_list<uint8_t> bytes) {
    return add(tick, true, std::vector<uint8_t>(bytes));
  }
  Track& metaAt(uint32_t tick, uint8_t type, std::string_view data) {
    std::vector<uint8_t> e{0xFF, type};
    putVlq(e, uint32_t(data.size()));
    e.insert(e.end(), data.begin(), data.end());
    return add(tick, true, std::move(e));
  }
  Track& tempoAt(uint32_t tick, uint32_t usPerQuarter) {
    const char us[] = {char(usPerQuarter >> 16), char(usPerQuarter >> 8), char(usPerQuarter)};
    return metaAt(tick, 0x51, std::string_view(us, 3));
  }
  Track& noteAt(uint32_t on, uint32_t off, uint8_t key, uint8_t channel = 0,
                uint8_t velocity = 100) {
    at(on, {uint8_t(0x90 | channel), key, velocity});
    return at(off, {uint8_t(0x80 | channel), key, 0});
  }
  // An end-of-track after every event: at `tick`, or at the last event when that is later.
  Track& endAt(uint32_t tick) {
    endAt_ = tick;
    return *this;
  }

  // Bytes without a delta time before them, right after the event added before.
  Track& raw(std::string_view bytes) {
    return add(last_, false, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  Track& raw(std::initializer_list<uint8_t> bytes) {
    return add(last_, false, std::vector<uint8_t>(bytes));
  }

  // The chunk's data (without the MTrk header).
  std::vector<uint8_t> bytes() const {
    std::vector<Event> sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    if (endAt_) {
      const uint32_t lastTick = sorted.empty() ? 0 : sorted.back().tick;
      sorted.push_back({std::max(*endAt_, lastTick), true, {0xFF, 0x2F, 0}});
    }
    std::vector<uint8_t> out;
    uint32_t at = 0;
    for (const Event& e : sorted) {
      if (e.delta) putVlq(out, e.tick - at);
      at = e.tick;
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
  }

 private:
  struct Event {
    uint32_t tick;
    bool delta;
    std::vector<uint8_t> bytes;
  };
  Track& add(uint32_t tick, bool delta, std::vector<uint8_t> bytes) {
    events_.push_back({tick, delta, std::move(bytes)});
    last_ = tick;
    return *this;
  }

  std::vector<Event> events_;
  uint32_t last_ = 0;
  std::optional<uint32_t> endAt_;
};

// The header chunk and a track chunk for each track. The header says `declaredTracks`
// tracks when that is given, else as many as there are.
inline std::vector<uint8_t> smfFile(int format, uint16_t division, const std::vector<Track>& tracks,
                                    int declaredTracks = -1) {
  std::vector<uint8_t> o{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const int n = declaredTracks >= 0 ? declaredTracks : int(tracks.size());
  for (int v : {format, n, int(division)}) {
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
  }
  for (const Track& t : tracks) {
    const std::vector<uint8_t> d = t.bytes();
    o.insert(o.end(), {'M', 'T', 'r', 'k'});
    putBe32(o, uint32_t(d.size()));
    o.insert(o.end(), d.begin(), d.end());
  }
  return o;
}

inline std::string asString(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace quorvel::testing
