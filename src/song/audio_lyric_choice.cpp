/*
 * Reads the file's tag facts, lets them pick one lyric source, and runs only that source's reader
 * to fill the timeline and the encoding used.
 */
#include "song/audio_lyric_choice.h"

#include "lyrics/timed_text.h"

namespace quorvel::song {

AudioLyricChoice chooseAudioLyrics(const QString& path, const LyricEncoding& lyrics) {
  AudioLyricChoice c;
  c.facts = mMP3::ReadMp3Info(path, lyrics);
  c.source = sylt::audioLyricSource(c.facts);
  c.encoding = lyrics.resolvedFor({});
  switch (c.source) {
    case sylt::AudioLyricSource::Lyrics3: {
      c.encoding = c.facts.Lyrics3Encoding;
      LyricTimeline tl;
      c.lyrics3Taken = Show_Lyrics(lyrics3Text(c.facts.Lyrics3Text), tl);
      // Text can be taken without giving a ready timeline; `timeline` then stays empty although
      // `lyrics3Taken` is true.
      if (c.lyrics3Taken && tl.Ready) c.timeline = std::move(tl);
      break;
    }
    case sylt::AudioLyricSource::None:
      // A Lyrics3 tag without usable lyrics still hides the SYLT frame.
      break;
    case sylt::AudioLyricSource::Sylt:
      c.hasSylt = sylt::SyltContr(path).value_or(false);
      if (c.hasSylt) c.timeline = sylt::Mp3Sylt(path, &c.notice, {}, lyrics, &c.encoding);
      break;
  }
  return c;
}

}  // namespace quorvel::song
