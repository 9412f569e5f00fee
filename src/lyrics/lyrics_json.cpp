/*
 * Copies a timeline into one JSON object without filtering: the ready flag, the last line index,
 * both line lists and one object per unit in timeline order, so a placeholder unit shows up as
 * well.
 */
#include "lyrics/lyrics_json.h"

#include <QJsonArray>

namespace quorvel {

QJsonObject lyricsJson(const LyricTimeline& tl) {
  QJsonArray units;
  for (const LyricEvent& e : tl.Units)
    units.append(QJsonObject{{"time", e.Time},
                             {"text", e.Text},
                             {"length", e.Length},
                             {"column", e.Column},
                             {"line", e.Line}});
  return QJsonObject{{"ready", tl.Ready},
                     {"lastLine", tl.LastLine},
                     {"lines", QJsonArray::fromStringList(tl.Lines)},
                     {"lineTexts", QJsonArray::fromStringList(tl.LineTexts)},
                     {"units", units}};
}

}  // namespace quorvel
