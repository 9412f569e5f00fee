#pragma once
// The melody of a MIDI song: its notes read from the file, its lyric syllables placed on
// the file's own tempo map, the melody channel chosen from them.
#include <cstdint>
#include <vector>

#include "platform/audio/midi/smf.h"
#include "score/melody.h"

namespace quorvel::score {

// Every note of the file, at its own tempo (a note-on again before the note-off ends
// the note that sounds; notes still on at the end last to the end of the song).
std::vector<MelodyNote> midiNotes(const audio::midi::SmfSong& song);

// Seconds of `tick` at the file's own tempo.
double secondsOfTick(const audio::midi::SmfSong& song, int64_t tick);

struct MidiMelody {
  int channel = kFallbackMelodyChannel;
  std::vector<MelodyNote> notes;  // the channel's notes as heard (key and tempo applied)
};

// The melody channel for the syllables (ticks) and its notes as heard: `semitones` up,
// every tempo of the file multiplied by `tempoFactor` (its times too).
MidiMelody midiMelody(const audio::midi::SmfSong& song, const std::vector<int64_t>& syllableTicks,
                      int semitones, double tempoFactor);

}  // namespace quorvel::score
