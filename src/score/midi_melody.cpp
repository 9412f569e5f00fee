/*
 * Builds the melody to score from a MIDI song. midiNotes pairs note-ons with note-offs,
 * secondsOfTick puts the syllables on the same clock, and midiMelody uses both to choose the
 * channel before changing key and tempo. The pairing relies on the song's events coming in time
 * order.
 */
#include "score/midi_melody.h"

#include <array>
#include <optional>

namespace quorvel::score {

namespace {

// The frames of the reader's events count at the engine's rate.
constexpr double kFrameRate = 44100;

}  // namespace

double secondsOfTick(const audio::midi::SmfSong& song, int64_t tick) {
  return double(song.frameOfTick(tick)) / kFrameRate;
}

std::vector<MelodyNote> midiNotes(const audio::midi::SmfSong& song) {
  std::vector<MelodyNote> out;
  // Holds the index in out of the note sounding on each channel and key; an index stays valid when
  // out grows, where a pointer would not.
  std::array<std::array<std::optional<size_t>, 128>, 16> open{};
  auto close = [&](int ch, int key, double at) {
    std::optional<size_t>& o = open[size_t(ch)][size_t(key)];
    if (o) out[*o].end = at;
    o.reset();
  };
  for (const audio::midi::Event& e : song.events) {
    if (e.kind != audio::midi::EventKind::Channel) continue;
    const int type = e.status & 0xF0, ch = e.status & 0x0F, key = e.d1 & 0x7F;
    const double at = double(e.frame) / kFrameRate;
    // A note-on with velocity 0 is a note-off and takes the branch below.
    if (type == 0x90 && e.d2 > 0) {
      close(ch, key, at);
      open[size_t(ch)][size_t(key)] = out.size();
      out.push_back({at, at, key, ch});
    } else if (type == 0x80 || type == 0x90) {
      close(ch, key, at);
    }
  }
  const double end = double(song.lengthFrames) / kFrameRate;
  // The larger of song end and note start keeps a hanging note from ending before it begins.
  for (int ch = 0; ch < 16; ++ch)
    for (int key = 0; key < 128; ++key)
      if (open[size_t(ch)][size_t(key)])
        close(ch, key, std::max(end, out[*open[size_t(ch)][size_t(key)]].start));
  return out;
}

MidiMelody midiMelody(const audio::midi::SmfSong& song, const std::vector<int64_t>& syllableTicks,
                      int semitones, double tempoFactor) {
  const std::vector<MelodyNote> all = midiNotes(song);
  std::vector<double> syllables;
  syllables.reserve(syllableTicks.size());
  for (const int64_t t : syllableTicks) syllables.push_back(secondsOfTick(song, t));
  MidiMelody m;
  // The channel is chosen at the file's own tempo, since scaling the notes first would move them
  // away from the syllables.
  m.channel = melodyChannel(all, syllables);
  m.notes = heardMelody(notesOfChannel(all, m.channel), semitones, tempoFactor);
  return m;
}

}  // namespace quorvel::score
