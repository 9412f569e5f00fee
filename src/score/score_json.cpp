/*
 * Turns a score result, or the lack of a melody, into a JSON object and writes such an object to
 * disk as one compact line. The two builders only assemble values in memory, while writeScoreFile
 * takes whatever object it is given. An absent channel or line score becomes an explicit null
 * rather than a missing key.
 */
#include "score/score_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

namespace quorvel::score {

namespace {

QJsonValue channelValue(std::optional<int> channel) {
  return channel ? QJsonValue(*channel) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject scoreJson(const ScoreResult& result, std::optional<int> melodyChannel,
                      const QString& voiceTrack) {
  QJsonArray lines;
  for (const LineScore& l : result.lines) {
    QJsonObject o;
    // Rounds to whole milliseconds: 12.34567 becomes 12346 / 1000 = 12.346.
    o.insert("time", std::round(l.time * 1000) / 1000);
    o.insert("text", QString::fromStdString(l.text));
    o.insert("score", l.score ? QJsonValue(*l.score) : QJsonValue(QJsonValue::Null));
    lines.append(o);
  }
  QJsonObject doc;
  doc.insert("score", result.score);
  doc.insert("melodyChannel", channelValue(melodyChannel));
  if (!voiceTrack.isEmpty()) doc.insert("voiceTrack", voiceTrack);
  doc.insert("lines", lines);
  return doc;
}

QJsonObject noMelodyJson(std::optional<int> melodyChannel) {
  QJsonObject doc;
  doc.insert("error", QString::fromLatin1(kNoMelody));
  doc.insert("melodyChannel", channelValue(melodyChannel));
  return doc;
}

bool writeScoreFile(const QString& path, const QJsonObject& doc, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  f.write(QJsonDocument(doc).toJson(QJsonDocument::Compact));
  f.write("\n");
  // QSaveFile replaces `path` only at this point. An earlier failed write makes commit() fail too,
  // so the results of write() need no check of their own.
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace quorvel::score
