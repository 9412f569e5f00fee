#pragma once
// mMP3: what an MP3 file holds besides its ID3v2 tag — the ID3v1 tag, a Lyrics3 v2.00
// tag and the facts of the first MPEG audio frame.
#include <QString>
#include <cstdint>
#include <string_view>

#include "common/lyric_encoding.h"

namespace quorvel {

// Every text is trimmed of spaces; a fact that could not be read is empty.
struct Mp3Info {
  QString Bitrate;       // "128 Kbps" or "<average> Kbit (VBR)"
  QString ChannelMode;   // "Stereo", "Joint Stereo", "2 Channel", "Mono"
  QString HeaderBit3;    // "Yes" / "No"
  QString CrcProtected;  // "Yes" / "No"
  QString Emphasis;      // "None", "50/15 microsec", "invalid", "CITT j. 17"
  QString SampleRate;    // "44.1 Hz" …
  QString Layer;         // "layer 1".."layer 3"
  QString Duration;      // "mm:ss", "hh:mm:ss" from one hour on
  QString Version;       // "MPEG 1.0" / "MPEG 2.0"
  QString HeaderBit2;
  QString FileSize;                             // "2.79 MB"
  QString Title, Artist, Album, Year, Comment;  // the ID3v1 tag's
  // The song's name and performer as the window shows them: the ID3v1 tag's when there is
  // one, else the ID3v2 tag's (TIT2/TPE1, TT2/TP1 in version 2.2).
  QString SongTitle, SongArtist;
  uint16_t GenreNumber = 0;       // genre byte + 1
  QString Lyrics3Text;            // the "LYR" field
  LyricEncoding Lyrics3Encoding;  // what Lyrics3Text was decoded with (Detect made definite)

  bool HasID3v1 = false;
  bool HasLyrics3 = false;   // "LYRICS" stands where a Lyrics3 end marker begins
  bool Lyrics3Read = false;  // the Lyrics3 tag was walked to its end
};

namespace mMP3 {

// Never fails: an unreadable or non-regular file gives an all-empty record. Only the
// start and the end of a large file are read. The window puts Title and Artist into
// its boxes of the same names and empties Yizear and GENERE. `lyrics` decodes the Lyrics3
// lyrics; the ID3v1 fields are no lyrics and keep the standard rule.
Mp3Info ReadMp3Info(const QString& path, const LyricEncoding& lyrics = {});
Mp3Info ReadMp3InfoBytes(std::string_view file, const LyricEncoding& lyrics = {});

}  // namespace mMP3
}  // namespace quorvel
