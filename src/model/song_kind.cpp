/*
 * Sorts a path into MIDI, package or audio by its ending alone; the file itself is never opened.
 */
#include "model/song_kind.h"

namespace quorvel {

SongKind songKind(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".mid")) || lower.endsWith(QLatin1String(".midi")) ||
      lower.endsWith(QLatin1String(".kar")))
    return SongKind::Midi;
  if (path.right(3).toUpper() == QLatin1String("KPX")) return SongKind::Package;
  return SongKind::Audio;
}

}  // namespace quorvel
