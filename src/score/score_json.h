#pragma once
// A score as JSON, the one form quorvel-cli prints and a take keeps beside its files.
#include <QJsonObject>
#include <QString>
#include <optional>

#include "score/scorer.h"

namespace quorvel::score {

inline constexpr const char* kNoMelody = "no melody to score against";

// {"score": N, "melodyChannel": C, "lines": [{"time": S, "text": T, "score": N}]}: C is the
// MIDI channel (0..15) or null when a voice track is the reference, which `voiceTrack` then
// names; a line without melody notes has a null score.
QJsonObject scoreJson(const ScoreResult& result, std::optional<int> melodyChannel,
                      const QString& voiceTrack = {});

// {"error": "no melody to score against", "melodyChannel": C}
QJsonObject noMelodyJson(std::optional<int> melodyChannel);

// Writes the JSON to `path` whole or not at all (an old file stays when this fails).
bool writeScoreFile(const QString& path, const QJsonObject& doc, QString* error = nullptr);

}  // namespace quorvel::score
