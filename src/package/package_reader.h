#pragma once
// Reading a song package for play: its members extracted into the work folder (TMPK),
// its audio tracks found and ordered, its lyrics and its facts.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/zip/zip_archive.h"

namespace quorvel::package {

// A package plays at most this many tracks; further audio members are left out.
inline constexpr int kMaxTracks = 3;
// Where each track's volume slider starts (1 loudest … 127 silent): 100/127 of full.
inline constexpr int kTrackSliderStart = 27;
// The third of three tracks is the source song the recording was made on: it plays at
// this slider value, silent, and its synchronised lyrics are looked for.
inline constexpr int kSilentSlider = 127;

struct DecryptOptions {
  // Asked once when a member is protected; cancelled or wrong, such a member is no
  // file in the folder and its track is silent.
  zip::PasswordFn password;
  zip::ProgressFn progress;
  zip::LogFn log;  // refused members; standard error when not set
};

struct PackageTracks {
  // False: the package could not be read at all (not a ZIP archive, damaged, too large,
  // the folder unusable); no track is set up and `error` says why.
  bool extracted = false;
  QString error;
  std::vector<zip::SkippedMember> skipped;  // members left out, each with its sentence
  QString folder;                           // where the members are

  // The audio tracks, in track order: every member at the top level whose name does not
  // end in "txt" or "LRC" (letter case as written), alphabetical without regard to case,
  // at most kMaxTracks. A member that could not be extracted keeps its place, silent.
  QStringList names;
  QStringList paths;  // folder + name, in the same order; the file may be absent

  QString lrcPath;     // the folder's "LIRICA.LRC" (any letter case); empty without one
  QString syltSource;  // with exactly three tracks, the folder's "ZZZZ.MP3"; else empty

  bool threeTrackRule() const { return names.size() == kMaxTracks; }
};

// True for a name the track set-up passes over: its last three characters are "txt"
// or "LRC", compared as written (so "notes.TXT" and "lirica.lrc" are tracks).
bool isNotATrack(const QString& memberName);

// The track order of a set of names: the tracks among them, sorted without regard to
// case, cut at kMaxTracks.
QStringList orderTracks(QStringList names);

// Empties `folder` (which must be a real folder, not a link), extracts every member of
// the package at `packagePath` into it, refusing names that lead outside it, and finds
// the tracks, the LRC lyrics and the SYLT source.
PackageTracks Decrypt(const QString& packagePath, const QString& folder,
                      const DecryptOptions& options = {});

// Volume of a track whose slider stands at `slider` (1 … 127): (127 − slider) / 127,
// the difference taken as a whole number in 0 … 126.
float trackVolume(double slider);

}  // namespace quorvel::package
