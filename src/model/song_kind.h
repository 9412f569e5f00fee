#pragma once
// The kind of a song, told by its file name.
#include <QString>

namespace quorvel {

enum class SongKind { Midi, Audio, Package };

// Kind of the song at `path`, by its extension, without regard to case:
// ".mid", ".midi", ".kar" -> Midi; last three characters "KPX" -> Package;
// anything else -> Audio. Meaningless for an empty path.
SongKind songKind(const QString& path);

}  // namespace quorvel
