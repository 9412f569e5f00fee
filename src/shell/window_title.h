#pragma once
// What the main window's title says: the loaded song's file name, or the program alone.
#include <QString>

namespace quorvel {

inline const QString kProgramTitle = QStringLiteral("Quorvel");

// "name.kar - Quorvel" for a loaded song, "Quorvel" for none (an empty path).
QString mainWindowTitle(const QString& songPath);

// A name as the window shows it: the bytes of a name that are not UTF-8 (kept as lone
// surrogates, see fileNameFromLocal) shown as the replacement character.
QString shownName(const QString& name);

}  // namespace quorvel
