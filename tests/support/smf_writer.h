#pragma once
// Builds small Standard MIDI Files byte by byte for tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorvel::testing {

class Track {
 public:
  // Raw bytes after a delta time (status and data, running status allowed).
  Track& ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    vlq(delta);
    d.insert(d.end(), bytes);
    return *this;
  }
  Track& meta(uint32_t delta, uint8_t type, const std::string& data) {
    vlq(delta);
    d.push_back(0xFF);
    d.push_back(type);
    vlq(uint32_t(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    return *this;
  }
  Track& tempo(uint32_t delta, uint32_t us) {
    return meta(delta, 0x51, std::string{char(us >> 16), char(us >> 8), char(us)});
  }
  Track& end(uint32_t delta = 0) { return meta(delta, 0x2F, ""); }
  void vlq(uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) d.push_back(buf[--n]);
  }
  std::vector<uint8_t> d;
};

inline void put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}

inline std::vector<uint8_t> smfFile(int format, uint16_t division, const std::vector<Track>& tracks,
                                    int declaredTracks = -1) {
  std::vector<uint8_t> o{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  o.push_back(uint8_t(format >> 8));
  o.push_back(uint8_t(format));
  int n = declaredTracks >= 0 ? declaredTracks : int(tracks.size());
  o.push_back(uint8_t(n >> 8));
  o.push_back(uint8_t(n));
  o.push_back(uint8_t(division >> 8));
  o.push_back(uint8_t(division));
  for (const Track& t : tracks) {
    o.insert(o.end(), {'M', 'T', 'r', 'k'});
    put32(o, uint32_t(t.d.size()));
    o.insert(o.end(), t.d.begin(), t.d.end());
  }
  return o;
}

}  // namespace quorvel::testing
