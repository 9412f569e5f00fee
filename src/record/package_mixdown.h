#pragma once
// The package mixdown without a window, for the command line: the package's tracks, each
// through a tempo stream at the tempo, key and volume the song's settings give them, mixed
// into one WAV that stops at the package limit.
#include <QString>
#include <vector>

#include "record/mixdown.h"

namespace quorvel::record {

struct PackageMixTrack {
  QString path;
  int tempo = 0;       // percent (Hstempo)
  int key = 0;         // semitones (HscrollTempo)
  float volume = 1.0;  // linear
};

// The tracks as the player sets them up after the package is read, with its settings
// file (when `settings` holds one) applied: volume sliders start at 27 (the source song of
// a three-track package at 127, silent), then the file's tempo, key, volumes and mutes.
std::vector<PackageMixTrack> packageMixTracks(const QStringList& trackPaths,
                                              const QByteArray* settings, QString* settingsFault);

struct PackageMixdown {
  MixdownOutcome outcome;
  bool cut = false;           // stopped at kPackageMixLimit
  bool nothingHeard = false;  // no track audible: nothing written
};

PackageMixdown mixPackageToWav(const std::vector<PackageMixTrack>& tracks, const QString& target);

}  // namespace quorvel::record
