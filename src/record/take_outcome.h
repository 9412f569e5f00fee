#pragma once
// What of a take reached the disk, in the words the recorder shows.
#include <QString>

namespace quorvel::record {

struct TakeOutcome {
  bool backingStarted = true;  // the backing's writer opened its file
  bool backingCut = false;     // a write failed on the way
  double backingSeconds = -1;  // in BackingTrack.WAV; -1 without the file
  bool voiceWritten = true;
  bool voiceCut = false;  // the capture stopped before Stop (memory, size limit)
  double voiceSeconds = -1;
};

// Seconds of audio a 16-bit stereo WAV of ours holds, by its header; -1 without one.
double wavSeconds(const QString& path);

// Empty for a take written whole; else what was kept of each part.
QString whatWasKept(const TakeOutcome& take);

// What the recording mixdown says once LiveTrack.wav is written: "Fatto!" only with both
// parts in it.
QString mixOutcome(bool withBacking, bool withVoice);

}  // namespace quorvel::record
