#pragma once
// "config.krn": one line of twelve comma-separated fields in the classic
// Write #/Input # form, e.g.  "OK",0,,,,,,,#FALSE#,,,0\r\n
#include <QByteArray>
#include <QString>

namespace quorvel {

struct PlayerState;

// The record is one short line; a larger file is not ours.
inline constexpr qint64 kMaxConfigBytes = 64 * 1024;

// Reads the record from `path` into ConfigMarker, ConfigByte, ConfigFlag and
// ConfigNumber. Never fails: reading stops at the first fault (missing file, too
// few fields, a field that does not convert) and the fields read before it stay.
// A FIFO, device or a file over kMaxConfigBytes counts as missing (the reason goes to
// stderr). Returns the number of fields read.
int confload(PlayerState& s, const QString& path);

// The same on the file's bytes.
int confparse(PlayerState& s, const QByteArray& data);

// The exact bytes confsave writes for `s`.
QByteArray configLine(const PlayerState& s);

// Creates or replaces `path` through the shared output step. On failure the old file is
// left as it was, the reason is written to stderr and into `error`, and false is returned.
bool confsave(const PlayerState& s, const QString& path, QString* error = nullptr);

}  // namespace quorvel
