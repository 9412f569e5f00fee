#pragma once
// Synchronised lyrics of audio songs: the presence test for a SYLT frame and the lyric
// timeline built from the frame's syllables.
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "model/lyric_timeline.h"
#include "tags/id3v230_reader.h"
#include "tags/mp3_info.h"

namespace quorvel::sylt {

// True when the four bytes "SYLT" occur anywhere in the file (not only inside a tag), or
// the file starts with an ID3v2.2 tag with an "SLT" frame, that version's name of it;
// nullopt when it is no regular file or cannot be read. Read piece by piece.
std::optional<bool> SyltContr(const QString& path);
bool containsSylt(std::string_view file);

// The timeline of a list of SYLT entries as the reader leaves it (the spare last entry is
// not a syllable). Syllables are upper-cased one character to one; a leading "/" starts a
// line; times are milliseconds. The result is always Ready.
LyricTimeline buildTimeline(const std::vector<SyltEntry>& entries);

// Where an audio song's lyrics come from, once the MP3 facts are read: a Lyrics3 tag wins
// (its trimmed lyrics when read and not empty, else none at all); without one, the SYLT
// frame is tried (presence test, then Mp3Sylt).
enum class AudioLyricSource { Lyrics3, None, Sylt };
AudioLyricSource audioLyricSource(const Mp3Info& info);

// Reads the ID3v2 tag of path and builds its timeline; the tag's info box text (if any)
// goes to infoMessage. `lyrics` decodes 8-bit syllables; what they were decoded with (Detect
// made definite) goes to `used`. nullopt when the file cannot be opened.
std::optional<LyricTimeline> Mp3Sylt(const QString& path, QString* infoMessage = nullptr,
                                     const modID3V230Reader::FrameHook& perFrame = {},
                                     const LyricEncoding& lyrics = {},
                                     LyricEncoding* used = nullptr);

}  // namespace quorvel::sylt
