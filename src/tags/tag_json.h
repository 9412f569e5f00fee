#pragma once
// The tag part of the command-line tool's "info" object for an audio song.
#include <QJsonObject>
#include <QString>

#include "tags/mp3_info.h"

namespace quorvel::tags {

// {"id3v1": {...}, "lyrics3": {...}, "hasSylt": bool, "mp3": {...}}; the caller adds
// "kind" and "lengthSeconds".
QJsonObject audioTagJson(const Mp3Info& info, bool hasSylt);

// Reads the file (ID3v1, Lyrics3, first frame, SYLT presence) and returns the same object;
// `lyrics` decodes the Lyrics3 lyrics.
QJsonObject audioTagJson(const QString& path, const LyricEncoding& lyrics = {});

}  // namespace quorvel::tags
