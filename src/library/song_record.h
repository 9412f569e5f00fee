#pragma once
// One song of the library as it is stored: what the player shows of it, and why it cannot
// be played when it is damaged.
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::library {

// The kinds the library lists, as stored and printed.
inline constexpr const char* kKindMidi = "Midi";
inline constexpr const char* kKindAudio = "Audio";
inline constexpr const char* kKindPackage = "Package";
inline constexpr const char* kKindMp3G = "Mp3G";  // CD+G graphics with audio, beside or zipped

struct SongRecord {
  QString path;  // escaped bytes as common/input_file.h keeps them
  QString kind;
  qint64 size = 0;
  qint64 mtimeNs = 0;  // modification time, nanoseconds since the epoch
  QString title, artist, keyName, tempo, album, year;
  QStringList tracks;                   // a package's tracks in play order
  std::optional<double> lengthSeconds;  // none while unknown (a package before it is loaded)
  QString lyrics;                       // the lyric lines, one per line
  QString lyricEncoding;                // what the lyrics were decoded with
  QString problem;                      // empty for a song that loads
  std::optional<double> loudness;       // integrated loudness (LUFS) when measured
  std::optional<double> truePeak;       // dBTP, with the loudness

  QString fileName() const { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
};

}  // namespace quorvel::library
