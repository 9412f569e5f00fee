#pragma once
// Where an audio song's lyrics come from, chosen the same way for the window and the
// command line: a Lyrics3 tag first, else the SYLT frame.
#include <QString>
#include <optional>

#include "model/lyric_timeline.h"
#include "tags/mp3_info.h"
#include "tags/sylt_lyrics.h"

namespace quorvel::song {

struct AudioLyricChoice {
  Mp3Info facts;  // the file's MP3 facts and tags
  sylt::AudioLyricSource source = sylt::AudioLyricSource::None;
  bool hasSylt = false;  // the bytes "SYLT" occur in the file (SYLT source only)
  // The Lyrics3 text was taken as timed lyrics (the lyric timers run then).
  bool lyrics3Taken = false;
  // The timeline built from the chosen source; empty when it built none (a song's
  // timeline is then left as it is).
  std::optional<LyricTimeline> timeline;
  QString notice;          // what the SYLT reader had to say, for a message box
  LyricEncoding encoding;  // what the chosen source's lyrics were decoded with
};

// `lyrics` is the song's lyric encoding, for the Lyrics3 lyrics and 8-bit SYLT syllables.
AudioLyricChoice chooseAudioLyrics(const QString& path, const LyricEncoding& lyrics = {});

}  // namespace quorvel::song
