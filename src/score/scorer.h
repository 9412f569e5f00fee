#pragma once
// The score of a sung voice against a melody: the share of the melody's note-time in which
// the voice sang the pitch class of a note sounding, taken to the nearest semitone (an
// octave away counts: voices sing where they can).
#include <optional>
#include <string>
#include <vector>

#include "score/melody.h"
#include "score/pitch_tracker.h"

namespace quorvel::score {

struct ScoreOptions {
  double latencySeconds = 0;  // how late the voice is on its own recording
  bool lenient = false;       // a semitone either side counts too
  // Note-time is looked at this often; the voice may be this far early or late, as a
  // singer's onsets and the tracker's window are.
  double stepSeconds = 0.01;
  double slackSeconds = 0.05;
};

struct LyricLine {
  double time = 0;   // seconds on the heard timeline: when the line's first syllable comes
  std::string text;  // UTF-8
};

struct LineScore {
  double time = 0;
  std::string text;
  double noteSeconds = 0;
  double hitSeconds = 0;
  std::optional<int> score;  // none: no melody note falls in the line
};

struct ScoreResult {
  double noteSeconds = 0;
  double hitSeconds = 0;
  int score = 0;  // 0..100
  std::vector<LineScore> lines;
};

// Each line runs from its time to the next line's; note-time before the first line (an
// introduction played on the melody's instrument) is not the singer's. Without lines all
// note-time counts. `voice` is sorted by time.
ScoreResult scoreVoice(const std::vector<MelodyNote>& melody,
                       const std::vector<PitchEstimate>& voice, const std::vector<LyricLine>& lines,
                       const ScoreOptions& options = {});

// 0..100, rounded; 0 without note-time.
int percent(double hit, double total);

}  // namespace quorvel::score
