#pragma once
// The clock of a playing package, read from its tracks: where they are as heard, how long
// they last, and seeking them all to one second.
#include "model/track_table.h"

namespace quorvel::package {

// The track the package's clock follows: the longest of those audible as the mix started
// (markAudible), so the clock ends with the mix; the first that decodes when none is.
HSTREAM clockTrack(const TrackTable& table);
// Seconds of the clock track heard so far; -1 without one.
double heardSeconds(const TrackTable& table);
// Length of the clock track, which is the length of the mix, in seconds, rounded to the
// nearest (halves to even); -1 when there is none.
long long lengthSeconds(const TrackTable& table);
// Every track to the same second of its own timeline; a track that is shorter, to its end.
void seekTracks(const TrackTable& table, double seconds);
// The length lblTime shows with the package tempo slider at `tempoSlider` percent: the
// mix's `seconds` less that percentage of them, rounded (+30 on 200 s: 140).
long long lengthAtTempo(long long seconds, double tempoSlider);

}  // namespace quorvel::package
