#pragma once
// Reaching a file the user named: the bytes its name is known by to the system, and
// reading it whole without waiting on a pipe or filling memory.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>

class QFile;

namespace quorvel {

// The largest MIDI, lyric, facts or settings file the program reads whole.
inline constexpr qint64 kMaxTextFileBytes = qint64(64) << 20;

// File names are bytes to the system and need not be UTF-8 (a Latin-1 "café" written by
// an old tool). Valid UTF-8 decodes as QFile::decodeName does; any other byte b becomes
// the lone surrogate U+DC00 + b, which localFileName turns back into b. So every name
// that exists keeps its bytes through a QString. Qt's own file classes cannot open such
// a name; the functions below and the audio layer can.
QString fileNameFromLocal(QByteArrayView bytes);
QByteArray localFileName(const QString& name);

// The same name as the audio layer's BASS_UNICODE strings: one wchar_t per code point,
// an escaped byte kept as its surrogate.
std::wstring wideFileName(const QString& name);
// A BASS_UNICODE name back to its bytes: the audio layer's side of wideFileName.
std::string localFileNameFromWide(const wchar_t* name);

// Why `path` cannot be read as an input: missing, a folder, a FIFO or a device (which
// would block or never end), or larger than `limit` bytes when limit >= 0. Empty when it
// is a regular file (a link to one counts) within the limit. Never opens the file.
QString inputFileProblem(const QString& path, qint64 limit = -1);

// Nothing is at `path` (a dangling link counts as nothing): the usual first start, not a
// fault worth a word.
bool isMissingFile(const QString& path);

// Opens a regular file (a link to one is followed) read-only into `file`. Anything else
// is refused without waiting for a writer; `error` then says why.
bool openRegularFile(const QString& path, QFile& file, QString* error = nullptr);

// The same for callers below Qt (the audio layer): a blocking read-only descriptor of the
// regular file whose name is `localName`'s bytes, or -1 (errno EINVAL when it is
// something else, a FIFO or a device).
int openRegularDescriptor(const char* localName);

// The whole of a regular file of at most `limit` bytes; nullopt (and why) otherwise.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit,
                                          QString* error = nullptr);

}  // namespace quorvel
