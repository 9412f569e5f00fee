#pragma once
// The `lyrics` document of the command-line tool, from any lyric timeline.
#include <QJsonObject>

#include "model/lyric_timeline.h"

namespace quorvel {

QJsonObject lyricsJson(const LyricTimeline& timeline);

}  // namespace quorvel
