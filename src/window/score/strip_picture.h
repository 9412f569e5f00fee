#pragma once
// What the score strip shows, worked out once a display frame and drawn by each strip
// (the lyrics pane's and the words window's) at its own size.
#include <QColor>
#include <QString>
#include <vector>

#include "lyrics/lyrics_renderer.h"
#include "score/melody.h"

namespace quorvel {

struct SungPoint {
  double seconds = 0;  // on the song's timeline
  double key = 0;      // MIDI note number, fractional; NaN: no pitch (the line breaks)
};

struct StripPicture {
  bool shown = false;
  double from = 0, to = 1;               // the seconds the strip spans
  double now = 0;                        // where the song is heard
  int low = 57, high = 72;               // the keys from the bottom to the top
  std::vector<score::MelodyNote> notes;  // the melody's notes in the span
  std::vector<SungPoint> sung;           // the sung pitch, moved by octaves near the notes
  double newestInput = 0;  // the input moment (steady seconds) of the newest sung point
  QString result;          // the score when the song has ended: shown instead
  QString resultDetail;
  LyricColors colors;
};

// The keys a strip spans for these notes: from a little under the lowest to a little over
// the highest, at least an octave.
void fitKeys(StripPicture& p);
// `key` moved by whole octaves to lie nearest the middle of the strip.
double nearOctave(double key, const StripPicture& p);

}  // namespace quorvel
