#pragma once
// Which tracks of a mix are heard. One rule for the mixdowns, the package clock and the
// checks for a song with nothing to play, so that they all end at the same place.
#include <QString>
#include <QStringList>
#include <span>

#include "model/track_table.h"

namespace quorvel::package {

// A track that decodes (a stream) and whose volume is above 0.
bool isAudible(HSTREAM track);

// Marks each of `tracks`, as its mix starts, by whether it is audible then: the mixer they
// are sources of ends with the last audible one (the others still sound when raised later),
// and the package clock follows the longest of them. Returns how many are audible; with
// none, every mark is cleared and there is nothing to play.
int markAudible(std::span<const HSTREAM> tracks);
int markAudible(const TrackTable& table);

// Whether any track of the package is audible now.
bool anyAudible(const TrackTable& table);

// The same rule for the members of a package in `folder`, before any stream is made, at the
// start volumes: the tracks of its track order that the audio layer can decode, less the
// third of three, which starts at volume 0. A MIDI source song or a file cut short before its
// first frame is no audio track.
QStringList audibleTracks(const QString& folder);

// What the last mark said of `track` (a track never marked counts as audible); false for no
// stream.
bool markedAudible(HSTREAM track);

}  // namespace quorvel::package
