#pragma once
// File-name helpers used by every loader and saver. Paths may carry either
// separator: names come from old packages and settings written on Windows.
#include <QString>

namespace quorvel {

// The subfolder of TMPK a ZIP'd MP3+G song's two members are unpacked into.
inline const QString kMp3gFolder = QStringLiteral("MP3G");

// The part of `path` after its last '/' or '\'; the whole path when it has none.
QString GetFileName(const QString& path);

// `path` with a separator appended unless it already ends in '/' or '\'.
QString RPP(const QString& path);

// An existing file that is neither a folder nor hidden (name starting with '.').
bool FileExists(const QString& name);

// An existing entry that is not a folder (hidden files count).
bool EsisteFile(const QString& name);

// `folder` joined with the entry whose name equals `name` without regard to case;
// `folder` joined with `name` itself when there is none (for creating it).
QString findNoCase(const QString& folder, const QString& name);

}  // namespace quorvel
