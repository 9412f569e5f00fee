/*
 * Samples the melody's time in equal steps and adds up, for the song and for each lyric line, how
 * long a note sounded and how much of that the voice matched. scoreVoice moves two cursors that
 * only go forward, one over the notes sorted by start and one over the lines, so the lines must
 * come in time order. Each step that counts is put to hit, and percent turns the sums into scores
 * at the end.
 */
#include "score/scorer.h"

#include <algorithm>
#include <cmath>

namespace quorvel::score {

namespace {

// A line may begin a little before its syllable's time: a pickup sung early.
constexpr double kLineLead = 0.1;

bool sameClass(int sung, int note, bool lenient) {
  // Adding 12 keeps the remainder in 0..11 when the voice is below the note: sung 59 against note
  // 72 gives -13 % 12 = -1, then 11, a semitone below, which only `lenient` accepts.
  const int d = ((sung - note) % 12 + 12) % 12;
  return d == 0 || (lenient && (d == 1 || d == 11));
}

// The voice matched one of the sounding notes within the slack around `at`.
bool hit(const std::vector<PitchEstimate>& voice, const std::vector<const MelodyNote*>& sounding,
         double at, const ScoreOptions& o) {
  // With no latency and a slack of 0.05, a step at 2.00 s accepts estimates from 1.95 to 2.05;
  // latency moves that whole window later.
  const double from = at + o.latencySeconds - o.slackSeconds;
  auto it = std::lower_bound(voice.begin(), voice.end(), from,
                             [](const PitchEstimate& e, double t) { return e.time < t; });
  for (; it != voice.end() && it->time <= from + 2 * o.slackSeconds; ++it) {
    if (!it->voiced()) continue;
    const int sung = int(std::lround(it->midi()));
    for (const MelodyNote* n : sounding)
      if (sameClass(sung, n->key, o.lenient)) return true;
  }
  return false;
}

}  // namespace

int percent(double hit, double total) {
  if (total <= 0) return 0;
  return std::clamp(int(std::lround(100.0 * hit / total)), 0, 100);
}

ScoreResult scoreVoice(const std::vector<MelodyNote>& melody,
                       const std::vector<PitchEstimate>& voice, const std::vector<LyricLine>& lines,
                       const ScoreOptions& o) {
  ScoreResult r;
  for (const LyricLine& l : lines) r.lines.push_back({l.time, l.text, 0, 0, std::nullopt});
  // The lines are copied before this return, so a song without melody still lists them, with no
  // score.
  if (melody.empty()) return r;
  std::vector<MelodyNote> notes = melody;
  std::sort(notes.begin(), notes.end(),
            [](const MelodyNote& a, const MelodyNote& b) { return a.start < b.start; });
  // The note that starts last need not end last, so the end is searched over all notes.
  double last = 0;
  for (const MelodyNote& n : notes) last = std::max(last, n.end);
  const double first = lines.empty() ? notes.front().start : lines.front().time - kLineLead;

  std::vector<const MelodyNote*> sounding;
  size_t next = 0, line = 0;
  const auto steps =
      static_cast<long long>(std::ceil((last - notes.front().start) / o.stepSeconds));
  for (long long k = 0; k <= steps; ++k) {
    // Each step is judged at its middle: with the default step the first sample lies 0.005 s after
    // the first note's start.
    const double at = notes.front().start + (double(k) + 0.5) * o.stepSeconds;
    while (next < notes.size() && notes[next].start <= at) sounding.push_back(&notes[next++]);
    // A note sounds while start <= at < end. The pointers stay valid because `notes` is not
    // changed after the sort.
    std::erase_if(sounding, [at](const MelodyNote* n) { return n->end <= at; });
    if (sounding.empty() || at < first) continue;
    while (line + 1 < lines.size() && lines[line + 1].time - kLineLead <= at) ++line;
    const bool sung = hit(voice, sounding, at, o);
    r.noteSeconds += o.stepSeconds;
    if (sung) r.hitSeconds += o.stepSeconds;
    if (!r.lines.empty()) {
      r.lines[line].noteSeconds += o.stepSeconds;
      if (sung) r.lines[line].hitSeconds += o.stepSeconds;
    }
  }
  r.score = percent(r.hitSeconds, r.noteSeconds);
  for (LineScore& l : r.lines)
    if (l.noteSeconds > 0) l.score = percent(l.hitSeconds, l.noteSeconds);
  return r;
}

}  // namespace quorvel::score
