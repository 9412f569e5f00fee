#pragma once
// Reading one song file the way the player reads it at load, for the library: its facts,
// length and lyric text, or the problem that keeps it from playing. Thread-safe: the scan
// runs it on several threads at once (the audio layer must be initialised).
#include <QString>

#include "common/lyric_encoding.h"
#include "library/song_record.h"

namespace quorvel::library {

struct ProbeContext {
  // A folder of this thread's own, for a package's text members (never its audio).
  QString workFolder;
  LyricEncoding lyrics;
};

// The file's kind as the library lists it, by its name: a MIDI song, an MP3/WAV, a
// package, or an MP3+G song (".cdg", ".zip"); empty for a file of no song kind.
QString libraryKind(const QString& path);

// Fills everything but path, size and time (the caller's, from the walk). `cdgBeside`
// makes an audio file an MP3+G song.
SongRecord probeSong(const QString& path, bool cdgBeside, const ProbeContext& context);

}  // namespace quorvel::library
