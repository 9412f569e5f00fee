#pragma once
// Standard MIDI File reader: one merged, time-ordered event list with its tempo map
// and the text marks (lyric, text, marker, cue). Tolerates the damage real files carry
// (missing End-of-Track, chunk lengths past the end, junk chunks and trailing bytes,
// RIFF-wrapped RMID, stray data bytes); rejects what is not a MIDI file at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::audio::midi {

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaLyric = 0x05;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint8_t kMetaCue = 0x07;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint32_t kDefaultTempo = 500000;  // µs per quarter note, 120 BPM

enum class EventKind : uint8_t { Channel, Meta, Sysex };

struct Event {
  int64_t tick = 0;
  int64_t frame = 0;     // at the file's own tempo map
  uint32_t dataOff = 0;  // meta / sysex payload in SmfSong::bytes
  uint32_t dataLen = 0;
  uint32_t tempo = 0;  // tempo events: µs per quarter
  int32_t mark = -1;   // index in the mark list of its kind
  uint16_t track = 0;
  EventKind kind = EventKind::Channel;
  uint8_t status = 0;  // channel: status byte; meta: meta type; sysex: 0xF0 / 0xF7
  uint8_t d1 = 0;
  uint8_t d2 = 0;
};

struct Mark {
  uint32_t track = 0;
  int64_t tick = 0;
  int64_t frame = 0;
  std::string text;  // the event's bytes up to the first zero byte
};

// A stretch of constant tempo: from `tick` (at exact frame `frame`) on, `fpt` frames per tick.
struct TempoSegment {
  int64_t tick = 0;
  double frame = 0;
  double fpt = 0;
  uint32_t tempo = kDefaultTempo;
};

struct SmfSong {
  std::vector<uint8_t> bytes;  // the SMF image (RIFF wrapper removed)
  int format = 0;
  int tracksDeclared = 0;
  int tracksRead = 0;
  int ppq = 0;                // ticks per quarter; 0 for SMPTE timing
  double smpteTps = 0;        // ticks per second for SMPTE timing
  std::vector<Event> events;  // ordered by tick, then track, then file order
  std::vector<TempoSegment> tempoMap;
  std::vector<Mark> marks[4];  // by BASS_MIDI_MARK_* type: marker, cue, lyric, text
  int64_t lengthTicks = 0;
  int64_t lengthFrames = 0;

  double framesPerTick(uint32_t tempo) const;
  const TempoSegment& segmentAtTick(double tick) const;
  const TempoSegment& segmentAtFrame(double frame) const;
  int64_t frameOfTick(int64_t tick) const;
  double tickAtFrame(int64_t frame) const;
};

// The frame an event at exact (fractional) frame x is rendered at.
int64_t eventFrame(double x);

// Reads an SMF (or RMID) image. Returns false for data that is not a usable MIDI file.
bool parseSmf(const uint8_t* data, size_t size, SmfSong& out);

}  // namespace quorvel::audio::midi
