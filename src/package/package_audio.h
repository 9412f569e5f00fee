#pragma once
// Whether a folder of package members would give the player something to hear.
#include <QString>
#include <QStringList>

namespace quorvel::package {

// The tracks the player would hear from `folder`: those of its track order (orderTracks)
// that the audio layer can decode, less the third of three, which plays silent. A MIDI
// source song or a file cut short before its first frame is no audio track.
QStringList audibleTracks(const QString& folder);

}  // namespace quorvel::package
