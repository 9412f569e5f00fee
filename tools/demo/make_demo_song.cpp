// Writes the demo karaoke song: "Fra Martino", a traditional round, as a soft-karaoke
// MIDI file (format 1). Melody on channel 3 so the melody guide can lift or mute it.
// Usage: quorvel_make_demo OUT.kar
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDivision = 480;  // ticks per quarter
constexpr int kQ = kDivision;
constexpr int kE = kQ / 2;
constexpr int kH = kQ * 2;
constexpr int kBar = kQ * 4;
constexpr int kIntroBars = 2;
constexpr int kMelodyChannel = 3;

// One MIDI message at an absolute tick, without its delta time. The order is 0 for note-offs, 1
// for meta, program and control events and 2 for note-ons, so a program change at tick 0 comes
// before a note that starts there.
struct Event {
  uint32_t tick;
  int order;  // keeps note-offs before note-ons at the same tick
  std::vector<uint8_t> bytes;
};

// Takes events in any order of time, since chunk sorts them. That lets note add the end of a note
// at once, ahead of later starts.
class Track {
 public:
  void meta(uint32_t tick, uint8_t type, const std::string& text) {
    std::vector<uint8_t> b{0xFF, type};
    appendVlq(b, static_cast<uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    add(tick, 1, std::move(b));
  }
  // The length goes out as a single byte, so data may hold at most 127 bytes; from 128 on that
  // byte would be read as the start of a longer number.
  void metaBytes(uint32_t tick, uint8_t type, std::vector<uint8_t> data) {
    std::vector<uint8_t> b{0xFF, type, static_cast<uint8_t>(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    add(tick, 1, std::move(b));
  }
  // The channel counts from zero and must stay within 0 to 15, as it is merged into the low four
  // bits of the status byte. The same holds for control and note.
  void program(uint32_t tick, int ch, int prog) {
    add(tick, 1, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(prog)});
  }
  void control(uint32_t tick, int ch, int cc, int value) {
    add(tick, 1,
        {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(cc), static_cast<uint8_t>(value)});
  }
  // The note-off comes an eighth of the length early: a quarter of 480 ticks ends after 420.
  void note(uint32_t tick, uint32_t length, int ch, int key, int velocity) {
    add(tick, 2,
        {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key),
         static_cast<uint8_t>(velocity)});
    // Slightly detached so repeated notes re-articulate.
    add(tick + length - length / 8, 0,
        {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), 0x40});
  }

  std::vector<uint8_t> chunk() const {
    std::vector<Event> sorted = events_;
    // A stable sort keeps events with equal tick and order as they were added; the text events at
    // tick 0 depend on it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> body;
    uint32_t last = 0;
    for (const Event& e : sorted) {
      appendVlq(body, e.tick - last);
      last = e.tick;
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event belongs to the body, so it has to be in place before the chunk length
    // is taken.
    appendVlq(body, 0);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
    appendBe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

  // Splits the value into groups of seven bits, lowest first, and pushes them in reverse with the
  // top bit set on all but the last byte: 480 becomes 83 60. Zero still gives one byte, and five
  // bytes are enough for 32 bits.
  static void appendVlq(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (n) b.push_back(tmp[--n]);
  }
  static void appendBe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

 private:
  void add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
  }
  std::vector<Event> events_;
};

struct Syllable {
  int key;
  int length;
  const char* text;  // "/" starts a line, "\" a verse
};

// One verse of the round, in F major.
const std::vector<Syllable> kVerse = {
    {65, kQ, "\\Fra "}, {67, kQ, "Mar"},   {69, kQ, "ti"},   {65, kQ, "no, "},  {65, kQ, "cam"},
    {67, kQ, "pa"},     {69, kQ, "na"},    {65, kQ, "ro,"},  {69, kQ, "/dor"},  {70, kQ, "mi "},
    {72, kH, "tu? "},   {69, kQ, "dor"},   {70, kQ, "mi "},  {72, kH, "tu?"},   {72, kE, "/Suo"},
    {74, kE, "na "},    {72, kE, "le "},   {70, kE, "cam"},  {69, kQ, "pa"},    {65, kQ, "ne, "},
    {72, kE, "suo"},    {74, kE, "na "},   {72, kE, "le "},  {70, kE, "cam"},   {69, kQ, "pa"},
    {65, kQ, "ne,"},    {65, kQ, "/din "}, {60, kQ, "don "}, {65, kH, "dan, "}, {65, kQ, "din "},
    {60, kQ, "don "},   {65, kH, "dan."},
};

// Chord roots per bar of a verse (F major, I-I-I-I-I-I-I-I with a V colour in bars 5-6).
const int kChordRoot[8] = {53, 53, 53, 53, 53, 48, 53, 53};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.kar\n", argv[0]);
    return 2;
  }
  const int verses = 2;
  const uint32_t start = kIntroBars * kBar;
  const uint32_t end = start + static_cast<uint32_t>(verses) * 8 * kBar;

  Track conductor;
  conductor.meta(0, 0x03, "Fra Martino");
  conductor.meta(0, 0x02, "(C)2026 Tradizionale - arr. Quorvel demo");
  conductor.meta(0, 0x01, "@KMIDI KARAOKE FILE");
  conductor.metaBytes(0, 0x58, {4, 2, 24, 8});
  conductor.metaBytes(0, 0x59, {0xFF, 0x00});                       // F major
  conductor.metaBytes(0, 0x51, {0x09, 0x27, 0xC0});                 // 600000 us = 100 BPM
  conductor.metaBytes(start + 8 * kBar, 0x51, {0x08, 0xF0, 0xD1});  // a touch faster: 103 BPM

  Track words;
  words.meta(0, 0x03, "Words");
  words.meta(0, 0x01, "@KMIDI KARAOKE FILE");
  words.meta(0, 0x01, "@V0100");
  words.meta(0, 0x01, "@LITA");
  words.meta(0, 0x01, "@TFra Martino");
  words.meta(0, 0x01, "@TTradizionale");

  Track melody, chords, bass, drums;
  melody.meta(0, 0x03, "Melody");
  melody.program(0, kMelodyChannel, 73);  // flute
  melody.control(0, kMelodyChannel, 7, 110);
  melody.control(0, kMelodyChannel, 10, 64);
  chords.meta(0, 0x03, "Piano");
  chords.program(0, 0, 0);
  chords.control(0, 0, 7, 80);
  chords.control(0, 0, 10, 44);
  bass.meta(0, 0x03, "Bass");
  bass.program(0, 1, 32);
  bass.control(0, 1, 7, 100);
  drums.meta(0, 0x03, "Drums");
  // Channel 9, counted from zero, is the General MIDI percussion channel: there the key picks the
  // drum, so no program is set.
  drums.control(0, 9, 7, 90);

  // Count-in: two bars of side stick.
  for (uint32_t t = 0; t < start; t += kQ) drums.note(t, kE, 9, 37, t % kBar == 0 ? 100 : 70);

  for (int v = 0; v < verses; ++v) {
    // The lengths in kVerse add up to 8 bars, or 15360 ticks. A changed syllable has to keep that
    // sum, or the tune no longer ends together with its chords.
    uint32_t t = start + static_cast<uint32_t>(v) * 8 * kBar;
    const uint32_t verseStart = t;
    for (const Syllable& s : kVerse) {
      // The word and its note share a tick, so t may move on after both are added.
      words.meta(t, 0x01, s.text);
      melody.note(t, static_cast<uint32_t>(s.length), kMelodyChannel, s.key, 96);
      t += static_cast<uint32_t>(s.length);
    }
    for (int bar = 0; bar < 8; ++bar) {
      const uint32_t b = verseStart + static_cast<uint32_t>(bar) * kBar;
      const int root = kChordRoot[bar];
      // Root 53 gives the chord 53, 57, 60; any other value gets 52 and 55, which suit root 48. A
      // further root in kChordRoot needs its own third and fifth here.
      const int third = root == 53 ? 57 : 52;
      const int fifth = root == 53 ? 60 : 55;
      for (int beat = 0; beat < 4; beat += 2) {
        const uint32_t bt = b + static_cast<uint32_t>(beat) * kQ;
        for (int k : {root, third, fifth}) chords.note(bt, kH, 0, k, 62);
      }
      // The bass plays an octave below the root, then the fifth above that: 41 and 48 for root 53.
      bass.note(b, kH, 1, root - 12, 90);
      bass.note(b + kH, kH, 1, root - 5, 84);
      for (int beat = 0; beat < 4; ++beat) {
        const uint32_t bt = b + static_cast<uint32_t>(beat) * kQ;
        drums.note(bt, kE, 9, 42, 60);  // closed hi-hat
        drums.note(bt + kE, kE, 9, 42, 40);
        if (beat == 0 || beat == 2) drums.note(bt, kE, 9, 36, 96);  // kick
        if (beat == 1 || beat == 3) drums.note(bt, kE, 9, 38, 80);  // snare
      }
    }
  }
  // Final chord.
  for (int k : {53, 57, 60, 65}) chords.note(end, kBar, 0, k, 70);
  melody.note(end, kBar, kMelodyChannel, 65, 90);
  bass.note(end, kBar, 1, 41, 90);
  drums.note(end, kQ, 9, 49, 100);  // crash

  // The last two bytes are the track count, which must match the list of tracks below; the
  // division follows as the header's final field.
  std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 6};
  Track::appendBe(file, kDivision, 2);
  // The conductor comes first because format 1 keeps the tempo map in the first track.
  for (const Track* t : {&conductor, &words, &melody, &chords, &bass, &drums}) {
    const auto c = t->chunk();
    file.insert(file.end(), c.begin(), c.end());
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open leaves the stream in its failed state, so this test reports that as well.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
