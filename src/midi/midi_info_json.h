#pragma once
// The `info` document of the command-line tool for a MIDI song.
#include <QJsonObject>

#include "midi/song_facts.h"

namespace quorvel {

QJsonObject midiInfoJson(const SongFacts& facts, double lengthSeconds);

}  // namespace quorvel
