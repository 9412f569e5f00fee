#pragma once
// What the three parts of the voice recording share: the capture (voice_recording.cpp),
// the end of a take (voice_recording_finish.cpp) and the saving of what was taken
// (voice_recording_save.cpp).
#include <QString>

namespace quorvel::voice_recording_parts {

inline const QString kTitle = QStringLiteral("Quorvel Multitrack Recorder");
inline const QString kBackingName = QStringLiteral("BackingTrack.WAV");

void waitCursor();
void normalCursor();

}  // namespace quorvel::voice_recording_parts
