#pragma once
// Loading a MIDI karaoke song: the song facts from the file's bytes and the lyric
// timeline from the MIDI stream's marks.
#include <QString>

#include "midi/lyric_marks.h"
#include "midi/song_facts.h"

namespace quorvel {

// Opens `songPath` as a scan-only MIDI stream and lists its lyric and text marks with
// their byte and tick positions. Opened is false when the stream cannot be created or
// the file is no regular file of at most 64 MB.
LyricMarks readLyricMarks(const QString& songPath);

struct KaraokeLoad {
  SongFacts Facts;
  PreparedWords Words;
  QString ReadError;  // why the file could not be read (not regular, too large …); empty if read
};

// The whole load step of a MIDI song: facts, then the timeline, its texts decoded with
// `lyrics` (what they were decoded with is in Words.Encoding).
KaraokeLoad GetKaraoke(const QString& songPath, const SongFacts& previous = {},
                       const LyricEncoding& lyrics = {});

}  // namespace quorvel
