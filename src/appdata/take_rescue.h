#pragma once
// Takes and mixes the user has not saved, kept out of the way of the clean-ups that empty
// TKKK: before a load or the end of the program empties it, they are moved to
// TAKES/<song> <yyyy-mm-dd hh-mm-ss>/ in the application folder.
//
// What is unsaved is said by a small file in TKKK, written when a take or a mixdown begins
// and removed when the user has kept the result (the mix saved as a WAV, a package built
// from the take, the digital recording saved) or thrown it away (the take cancelled). It
// holds the song's name, and being on disk it outlives a program that was killed: the
// next run rescues that take too.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quorvel {

inline const QString kTakesFolder = QStringLiteral("TAKES");
inline const QString kUnsavedMark = QStringLiteral("unsaved-take.txt");

// A take or a mixdown over `song` (a file name; empty for none) begins: TKKK's files and the
// application folder's LiveTrack.wav are unsaved from now on. False with the reason when
// the mark cannot be written.
bool markUnsaved(const QString& tkkk, const QString& song, QString* error = nullptr);
// They were kept, or thrown away on purpose: the clean-ups may delete them.
void markSaved(const QString& tkkk);
bool isUnsaved(const QString& tkkk);

struct Rescue {
  QString folder;     // where the files went; empty when nothing was unsaved
  QStringList files;  // their names
  // Why some could not be moved; they are where they were, and the mark stays, so the
  // caller must not empty TKKK or delete LiveTrack.wav.
  QString error;
  bool keepTemp() const { return !error.isEmpty(); }
};

// Moves the unsaved take (every file of `tkkk`) and mix (`appFolder`'s LiveTrack.wav) to a
// new folder TAKES/<song> <now>/ of `appFolder`. Nothing unsaved: an empty result.
Rescue rescueUnsaved(const QString& appFolder, const QString& tkkk,
                     const QDateTime& now = QDateTime::currentDateTime());

// What the window says after a rescue: where the files went, or why they stayed.
QString rescueMessage(const Rescue& r);

}  // namespace quorvel
