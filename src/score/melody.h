#pragma once
// The melody a voice is scored against: notes on the timeline the song is heard on. A MIDI
// song gives the notes of one channel; a voice track gives its own pitch, note by note.
#include <vector>

#include "score/pitch_tracker.h"

namespace quorvel::score {

struct MelodyNote {
  double start = 0;  // seconds
  double end = 0;
  int key = 0;      // MIDI note number
  int channel = 0;  // MIDI channel 0..15; -1 for a voice track's pitch
};

// The channel of the lyric syllables: the one with a note-on within 30 ms of the most
// syllables (each syllable counted once a channel). The drum channel keeps the beat the
// words fall on too, so it never counts. None, or a tie for the most: channel 3.
inline constexpr int kFallbackMelodyChannel = 3;
int melodyChannel(const std::vector<MelodyNote>& notes, const std::vector<double>& syllables);

// The notes of `channel`, sorted by start.
std::vector<MelodyNote> notesOfChannel(const std::vector<MelodyNote>& notes, int channel);

// False when there is nothing a single voice could follow: no notes, or every note struck
// together with another (chords only).
bool singable(const std::vector<MelodyNote>& melody);

// A voice track's pitch as notes: runs of voiced estimates on the same semitone.
std::vector<MelodyNote> notesOfPitch(const std::vector<PitchEstimate>& pitch, double hopSeconds);

// The melody as heard with the key `semitones` up and every time multiplied by
// `timeFactor`; the drum channel is not transposed, as the synthesizer leaves it.
std::vector<MelodyNote> heardMelody(std::vector<MelodyNote> notes, int semitones,
                                    double timeFactor);

}  // namespace quorvel::score
