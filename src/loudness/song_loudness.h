#pragma once
// A song's loudness measured as the window plays it at the default sliders (MASTER aside):
// an audio song (also an MP3+G song's audio) decoded, a MIDI song rendered offline at the
// SoundFont volume a song starts at with the melody guide off, a package by the live mix
// of its tracks at the sliders they start at. Runs on any thread, off the output.
#include <QString>
#include <atomic>
#include <optional>

#include "loudness/loudness_store.h"
#include "model/song_kind.h"

namespace quorvel::loudness {

struct SongMeasurement {
  std::optional<Measured> measured;  // set when the whole song was measured
  QString error;                     // why not
  // The streams were taken away half-way (the audio layer restarted): worth another try.
  bool interrupted = false;
};

// `soundFont` is the file a MIDI song is rendered with. `stop`, when set, gives up soon.
SongMeasurement measureSong(const QString& path, const QString& soundFont,
                            const std::atomic<bool>* stop = nullptr);

// How far what is heard at the default sliders lies from what measureSong measures.
double heardOffsetDb(SongKind kind);

}  // namespace quorvel::loudness
