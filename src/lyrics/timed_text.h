#pragma once
// Time-tagged lyric text ([mm:ss] or [mm:ss.xx] before each line, as in LRC files and
// Lyrics3 timed lyrics) into the lyric timeline: one event and one line per tag, the tags of
// a line sharing its text.
#include <QString>
#include <optional>

#include "common/lyric_encoding.h"
#include "model/lyric_timeline.h"

namespace quorvel {

// Reads an LRC file: its non-blank lines (blank = nothing but spaces), each followed by
// CR LF. CR LF, LF and CR all end a line. The file's bytes are decoded with `lyrics`; what
// they were decoded with (Detect made definite) goes to `used`. Nullopt (and why in
// `error`) when the file cannot be read: only a regular file up to 64 MB is.
std::optional<QString> Chargement_Paroles(const QString& lrcPath, QString* error = nullptr,
                                          const LyricEncoding& lyrics = {},
                                          LyricEncoding* used = nullptr);

// Leading and trailing spaces removed (tabs and line ends stay), as callers trim the
// text they hand to Show_Lyrics.
QString trimSpaces(const QString& text);

// What one time-tagged text may cost, whatever its size: a line's text is cut at
// kMaxTimedLineChars characters; the timeline holds at most kMaxTimedUnits units after its
// placeholder (its lines are numbered in 16 bits) and kMaxTimedTextChars characters in their
// texts (each unit's line repeats its text, so a few tags on long lines are megabytes). The
// tags past either bound are dropped; what is cut or dropped is said in one line on stderr.
inline constexpr int kMaxTimedLineChars = 1000;
inline constexpr int kMaxTimedUnits = INT16_MAX;
inline constexpr qsizetype kMaxTimedTextChars = qsizetype(1) << 21;

// Builds `timeline` from time-tagged text. Returns true when the highlighter timers
// are to be started (the text is not blank and holds a "["). A text without any time
// tag leaves the timeline as it was.
bool Show_Lyrics(const QString& text, LyricTimeline& timeline);

// A Lyrics3 lyrics field as Show_Lyrics takes it: trimmed of spaces, its last line closed.
// The builder keeps only lines ended by a line end, as a file gives them; a Lyrics3 field
// usually leaves its last line open.
QString lyrics3Text(const QString& field);

}  // namespace quorvel
