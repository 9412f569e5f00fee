#pragma once
// Where the song player stands. What every control of the window shows follows from the
// phase, the song's kind and a few window options; nothing is read back from a widget.
#include <QString>

namespace quorvel::song {

enum class PlayerPhase {
  Idle,              // no song loaded
  Choosing,          // the load dialog is open
  Loaded,            // a song is loaded (its kind says which)
  Armed,             // "Record On / Press Play": a take waits for play
  CountIn,           // the take's count-in before the backing starts
  Playing,           // the song is heard
  Paused,            // the song holds its place
  Recording,         // the song is heard and the voice captured
  Finishing,         // a take being finished or encoded, a mixdown or package being built
  DigitalRecording,  // the digital recorder records the input alone
  Ended,             // the song played to its end
};

// The phase's name as the state table and the logs write it.
inline QString phaseName(PlayerPhase p) {
  switch (p) {
    case PlayerPhase::Idle:
      return QStringLiteral("Idle");
    case PlayerPhase::Choosing:
      return QStringLiteral("Choosing");
    case PlayerPhase::Loaded:
      return QStringLiteral("Loaded");
    case PlayerPhase::Armed:
      return QStringLiteral("Armed");
    case PlayerPhase::CountIn:
      return QStringLiteral("CountIn");
    case PlayerPhase::Playing:
      return QStringLiteral("Playing");
    case PlayerPhase::Paused:
      return QStringLiteral("Paused");
    case PlayerPhase::Recording:
      return QStringLiteral("Recording");
    case PlayerPhase::Finishing:
      return QStringLiteral("Finishing");
    case PlayerPhase::DigitalRecording:
      return QStringLiteral("DigitalRecording");
    case PlayerPhase::Ended:
      return QStringLiteral("Ended");
  }
  return {};
}

}  // namespace quorvel::song
