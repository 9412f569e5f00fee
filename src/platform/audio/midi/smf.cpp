#include "platform/audio/midi/smf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/engine/source.h"

namespace quorvel::audio::midi {
namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
uint32_t le32(const uint8_t* p) {
  return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Variable-length quantity of at most four bytes. False when it runs off the end or
// never terminates.
bool readVlq(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

bool isChunkId(const uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return true;
}

// Reads one track chunk's events into `out`. Returns the track's end tick (its
// End-of-Track, or the last event read when there is none).
int64_t readTrack(const uint8_t* base, size_t off, size_t len, uint16_t track, int64_t startTick,
                  std::vector<Event>& out) {
  const uint8_t* p = base + off;
  const uint8_t* end = p + len;
  int64_t tick = startTick;
  uint8_t running = 0;
  bool afterMeta = false;
  while (p < end) {
    uint32_t delta;
    if (!readVlq(p, end, delta)) break;
    if (p >= end) break;
    int64_t at = tick + delta;
    uint8_t status;
    if (*p & 0x80) {
      status = *p++;
    } else if (running) {
      status = running;
    } else if (afterMeta) {
      // A data byte with no channel status after a meta event (typically a wrong meta
      // length before it): read on as another meta event, as FluidSynth does, which
      // finds the track's structure again in real files.
      status = 0xFF;
    } else {
      break;  // nothing to belong to: keep what was read
    }
    tick = at;
    Event e;
    e.tick = tick;
    e.track = track;
    afterMeta = status == 0xFF;
    if (status < 0xF0) {
      running = status;
      const int need = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
      if (end - p < need) break;
      e.kind = EventKind::Channel;
      e.status = status;
      e.d1 = p[0] & 0x7F;
      e.d2 = need == 2 ? (p[1] & 0x7F) : 0;
      p += need;
      out.push_back(e);
    } else if (status == 0xFF) {
      // Meta and sysex events leave running status in force, as players expect.
      if (p >= end) break;
      uint8_t type = *p++;
      uint32_t n;
      if (!readVlq(p, end, n)) break;
      size_t avail = size_t(end - p);
      if (n > avail) n = uint32_t(avail);
      e.kind = EventKind::Meta;
      e.status = type;
      e.dataOff = uint32_t(p - base);
      e.dataLen = n;
      p += n;
      if (type == kMetaEndOfTrack) return tick;
      if (type == kMetaTempo) {
        if (n < 3) continue;
        const uint8_t* d = base + e.dataOff;
        e.tempo = (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
        if (e.tempo == 0) e.tempo = 1;
      }
      out.push_back(e);
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t n;
      if (!readVlq(p, end, n)) break;
      size_t avail = size_t(end - p);
      if (n > avail) n = uint32_t(avail);
      e.kind = EventKind::Sysex;
      e.status = status;
      e.dataOff = uint32_t(p - base);
      e.dataLen = n;
      p += n;
      out.push_back(e);
    } else {
      // System common / real-time bytes do not belong in a file; step over their data.
      const int skip = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      if (end - p < skip) break;
      p += skip;
    }
  }
  return tick;
}

// Finds the SMF inside a RIFF RMID wrapper. Returns false when the RIFF file holds none.
bool unwrapRiff(const uint8_t*& data, size_t& size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0) return true;
  if (std::memcmp(data + 8, "RMID", 4) != 0) return false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    uint32_t len = le32(data + pos + 4);
    if (std::memcmp(data + pos, "data", 4) == 0) {
      size_t avail = size - (pos + 8);
      data += pos + 8;
      size = std::min<size_t>(len, avail);
      return true;
    }
    pos += 8 + size_t(len) + (len & 1);
  }
  return false;
}

}  // namespace

int64_t eventFrame(double x) {
  // Tolerance so an exact frame computed along two float paths lands on one integer.
  double c = std::ceil(x - 1e-6);
  return c < 0 ? 0 : int64_t(c);
}

double SmfSong::framesPerTick(uint32_t tempo) const {
  if (ppq == 0) return double(kRate) / smpteTps;
  return double(tempo) * 1e-6 * double(kRate) / double(ppq);
}

const TempoSegment& SmfSong::segmentAtTick(double tick) const {
  auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), tick,
                             [](double t, const TempoSegment& s) { return t < double(s.tick); });
  return it == tempoMap.begin() ? tempoMap.front() : *(it - 1);
}

const TempoSegment& SmfSong::segmentAtFrame(double frame) const {
  auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), frame,
                             [](double f, const TempoSegment& s) { return f < s.frame; });
  return it == tempoMap.begin() ? tempoMap.front() : *(it - 1);
}

int64_t SmfSong::frameOfTick(int64_t tick) const {
  const TempoSegment& s = segmentAtTick(double(tick));
  return eventFrame(s.frame + double(tick - s.tick) * s.fpt);
}

double SmfSong::tickAtFrame(int64_t frame) const {
  const TempoSegment& s = segmentAtFrame(double(frame));
  double t = double(s.tick) + (double(frame) - s.frame) / s.fpt;
  return std::max(double(s.tick), t);
}

bool parseSmf(const uint8_t* data, size_t size, SmfSong& song) {
  song = SmfSong{};
  if (!data || !unwrapRiff(data, size)) return false;
  if (size > 0xFFFFFFF0u) return false;  // payload offsets are 32-bit
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
  uint32_t hdrLen = be32(data + 4);
  if (hdrLen < 6 || hdrLen > size - 8) return false;
  song.format = be16(data + 8);
  song.tracksDeclared = be16(data + 10);
  uint16_t division = be16(data + 12);
  if (song.format > 2 || song.tracksDeclared == 0) return false;
  if (division & 0x8000) {
    int fps = -int(int8_t(division >> 8));
    int tpf = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || tpf == 0) return false;
    song.smpteTps = (fps == 29 ? 29.97 : double(fps)) * tpf;
  } else {
    if (division == 0) return false;
    song.ppq = division;
  }
  // Keep the image: meta payloads and mark texts point into it.
  song.bytes.assign(data, data + size);
  const uint8_t* base = song.bytes.data();

  std::vector<Event>& ev = song.events;
  size_t pos = 8 + size_t(hdrLen);
  int64_t trackStart = 0;  // format 2 plays its tracks one after another
  while (song.tracksRead < song.tracksDeclared && pos + 8 <= size) {
    uint32_t len = be32(base + pos + 4);
    if (std::memcmp(base + pos, "MTrk", 4) == 0) {
      size_t off = pos + 8;
      size_t avail = std::min<size_t>(len, size - off);
      int64_t endTick = readTrack(base, off, avail, uint16_t(song.tracksRead), trackStart, ev);
      song.lengthTicks = std::max(song.lengthTicks, endTick);
      if (song.format == 2) trackStart = endTick;
      ++song.tracksRead;
    } else if (!isChunkId(base + pos)) {
      break;  // not a chunk: junk after the last track
    }
    pos += 8 + size_t(len);
  }
  if (song.tracksRead == 0) return false;

  std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
  });

  // Tempo map and frames at the file's tempo.
  TempoSegment seg{0, 0.0, song.framesPerTick(kDefaultTempo), kDefaultTempo};
  song.tempoMap.push_back(seg);
  for (Event& e : ev) {
    double exact = seg.frame + double(e.tick - seg.tick) * seg.fpt;
    e.frame = eventFrame(exact);
    if (e.kind == EventKind::Meta && e.status == kMetaTempo && e.tempo) {
      seg = TempoSegment{e.tick, exact, song.framesPerTick(e.tempo), e.tempo};
      if (song.tempoMap.back().tick == e.tick)
        song.tempoMap.back() = seg;
      else
        song.tempoMap.push_back(seg);
    }
    if (e.kind == EventKind::Meta && e.status >= kMetaText && e.status <= kMetaCue) {
      int type = -1;
      switch (e.status) {
        case kMetaMarker:
          type = 0;
          break;
        case kMetaCue:
          type = 1;
          break;
        case kMetaLyric:
          type = 2;
          break;
        case kMetaText:
          type = 3;
          break;
      }
      if (type >= 0) {
        const char* t = reinterpret_cast<const char*>(base + e.dataOff);
        size_t n = strnlen(t, e.dataLen);
        e.mark = int32_t(song.marks[type].size());
        song.marks[type].push_back(Mark{e.track, e.tick, e.frame, std::string(t, n)});
      }
    }
  }
  song.lengthTicks = std::max(song.lengthTicks, ev.empty() ? 0 : ev.back().tick);
  song.lengthFrames = song.frameOfTick(song.lengthTicks);
  return true;
}

}  // namespace quorvel::audio::midi
