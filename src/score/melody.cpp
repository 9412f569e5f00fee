/*
 * Works out the notes a singer should follow and puts them on the timeline being heard. For a MIDI
 * song, melodyChannel matches note starts to syllables, notesOfChannel extracts and sorts the
 * chosen channel, and heardMelody applies key and tempo; a voice track's estimates become notes in
 * notesOfPitch. singable needs its notes sorted by start, as notesOfChannel leaves them.
 */
#include "score/melody.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel::score {

namespace {

constexpr double kSyllableReach = 0.030;
constexpr int kDrumChannel = 9;

bool byStart(const MelodyNote& a, const MelodyNote& b) {
  return a.start < b.start || (a.start == b.start && a.key < b.key);
}

}  // namespace

int melodyChannel(const std::vector<MelodyNote>& notes, const std::vector<double>& syllables) {
  std::array<std::vector<double>, 16> onsets;
  for (const MelodyNote& n : notes)
    if (n.channel >= 0 && n.channel < 16 && n.channel != kDrumChannel)
      onsets[size_t(n.channel)].push_back(n.start);
  std::array<int, 16> hits{};
  for (size_t c = 0; c < onsets.size(); ++c) {
    std::vector<double>& on = onsets[c];
    std::sort(on.begin(), on.end());
    for (const double s : syllables) {
      // A syllable at 10.000 s takes the first onset from 9.970 s on and counts it if it is no
      // later than 10.030 s, so a chord there still scores one.
      const auto it = std::lower_bound(on.begin(), on.end(), s - kSyllableReach);
      if (it != on.end() && *it <= s + kSyllableReach) ++hits[c];
    }
  }
  const auto best = std::max_element(hits.begin(), hits.end());
  if (*best == 0 || std::count(hits.begin(), hits.end(), *best) > 1) return kFallbackMelodyChannel;
  return int(best - hits.begin());
}

std::vector<MelodyNote> notesOfChannel(const std::vector<MelodyNote>& notes, int channel) {
  std::vector<MelodyNote> out;
  for (const MelodyNote& n : notes)
    if (n.channel == channel && n.end > n.start) out.push_back(n);
  std::sort(out.begin(), out.end(), byStart);
  return out;
}

bool singable(const std::vector<MelodyNote>& melody) {
  // Sorted by start: a note is struck alone when no other note starting within the
  // syllable reach of it also sounds with it.
  for (size_t i = 0; i < melody.size(); ++i) {
    const MelodyNote& n = melody[i];
    bool together = false;
    // Starts are sorted, so each scan can stop at the first neighbour beyond the reach. Notes at
    // 1.00 to 1.50 and 1.02 to 1.40 sound together; had the first ended at 1.01, both would stand
    // alone.
    for (size_t j = i; j-- > 0 && !together && melody[j].start >= n.start - kSyllableReach;)
      together = melody[j].end > n.start;
    for (size_t j = i + 1;
         j < melody.size() && !together && melody[j].start <= n.start + kSyllableReach; ++j)
      together = melody[j].start < n.end;
    if (!together) return true;
  }
  return false;
}

std::vector<MelodyNote> notesOfPitch(const std::vector<PitchEstimate>& pitch, double hopSeconds) {
  std::vector<MelodyNote> out;
  const double half = hopSeconds / 2;
  for (const PitchEstimate& e : pitch) {
    if (!e.voiced()) continue;
    const int key = int(std::lround(e.midi()));
    // Half a hop of slack absorbs rounding but not a missing estimate. With a 0.010 s hop, an
    // estimate at 1.000 ends its note at 1.005; one at 1.010 extends it, while one at 1.020 begins
    // at 1.015, past the limit of 1.010, and opens a new note.
    if (!out.empty() && out.back().key == key && e.time - half <= out.back().end + half) {
      out.back().end = e.time + half;
      continue;
    }
    out.push_back({e.time - half, e.time + half, key, -1});
  }
  return out;
}

std::vector<MelodyNote> heardMelody(std::vector<MelodyNote> notes, int semitones,
                                    double timeFactor) {
  for (MelodyNote& n : notes) {
    n.start *= timeFactor;
    n.end *= timeFactor;
    if (n.channel != kDrumChannel) n.key += semitones;
  }
  return notes;
}

}  // namespace quorvel::score
