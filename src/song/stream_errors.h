#pragma once
// Why a song's stream did not open, in words, and its length: what the command line says
// and what the song library keeps for a song that cannot be played.
#include <QString>
#include <optional>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::song {

// What the library's last error means, in words, with its number in brackets after them:
// "the file cannot be opened (BASS error 2)".
QString bassError();
// `what` failed, and why when the library says: "x.mid: not a MIDI file (BASS error 41)".
QString withBassReason(const QString& what);
// Why a song file did not open as a stream, in words.
QString midiOpenFailure(const QString& path);
QString audioOpenFailure(const QString& path);

// Seconds of a channel's byte length, rounded halves to even; nullopt without a length.
std::optional<double> lengthSeconds(DWORD channel);

}  // namespace quorvel::song
