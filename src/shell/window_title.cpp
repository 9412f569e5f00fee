/*
 * Builds the main window's title from a song path, and makes a name showable by replacing each
 * surrogate that has no partner.
 */
#include "shell/window_title.h"

namespace quorvel {

QString shownName(const QString& name) {
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    // A proper pair is one character, so both halves are stepped over and kept.
    if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (c.isSurrogate()) out[i] = QChar::ReplacementCharacter;
  }
  return out;
}

QString mainWindowTitle(const QString& songPath) {
  if (songPath.isEmpty()) return kProgramTitle;
  // Only '/' separates: a backslash is part of a name here.
  const QString name = songPath.mid(songPath.lastIndexOf(u'/') + 1);
  return shownName(name) + QStringLiteral(" - ") + kProgramTitle;
}

}  // namespace quorvel
