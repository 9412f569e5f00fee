#pragma once
// The mixer a package plays through, built from its tracks.
#include "model/track_table.h"
#include "package/package_reader.h"

namespace quorvel::package {

// Creates the mixer (44100 Hz stereo; it ends with its sources and never stalls) and,
// for each track, a decoding tempo stream over a decoding file stream as one of its
// sources; fills `table` (count, names, streams). A track the audio layer cannot decode
// keeps its slot with stream 0 and is silent. Returns the mixer, 0 when it cannot be
// made (the table is then empty). The caller frees the mixer and the track streams.
// `decode`: a mixer its caller pulls (a render) rather than one that plays.
HSTREAM mixPackageTracks(const PackageTracks& tracks, TrackTable& table, bool decode = false);

}  // namespace quorvel::package
