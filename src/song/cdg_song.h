#pragma once
// MP3+G songs: CD+G graphics (".cdg") with the audio they go with, either side by side in
// one folder (same base name, letter case aside) or both inside a ".zip". The window and
// the command line find the pair here; the audio plays as any audio song.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "cdg/cdg_decoder.h"
#include "platform/zip/zip_archive.h"

namespace quorvel::song {

// The largest CD+G file read (about ten hours of graphics).
inline constexpr qint64 kMaxCdgBytes = qint64(256) << 20;

struct CdgSong {
  QString audio;  // the .mp3 or .wav that plays
  QString cdg;    // its graphics
  // As the person knows them: the files' paths, or the members' names inside `archive`.
  QString audioName, cdgName;
  QString archive;  // the .zip they came from; empty for files side by side
};

struct CdgLookup {
  std::optional<CdgSong> song;
  // Set when the file is meant as an MP3+G song but cannot be played as one: why, naming
  // what is missing or refused.
  QString error;
};

bool isCdgFile(const QString& path);  // ".cdg", letter case aside
bool isZipFile(const QString& path);  // ".zip"
// ".cdg" and ".zip" name an MP3+G song and nothing else; an audio file may have one beside.
inline bool namesCdgSong(const QString& path) {
  return isCdgFile(path) || isZipFile(path);
}

// The ".cdg" beside an audio file (same folder, same base name); empty when there is none.
QString cdgBeside(const QString& audioPath);
// The audio beside a ".cdg": the ".mp3", else the ".wav"; empty when there is neither.
QString audioBeside(const QString& cdgPath);

// The members of a ZIP that make the song: the one audio and the one CD+G member, or with
// several, the audio and graphics of the same base name (in the same folder first). A
// name that could lead outside the extraction folder, or a link, refuses the archive.
struct ZipChoice {
  QString audio, cdg;  // member names as stored
  QString error;
};
ZipChoice chooseZipMembers(const std::vector<zip::MemberInfo>& members, const QString& archive);

// What the file at `path` is as an MP3+G song:
// - a ".cdg": with its audio beside it, else an error naming the files looked for;
// - an ".mp3"/".wav": one when a ".cdg" is beside it, else no song and no error;
// - a ".zip": its two members extracted into `zipFolder` (emptied first; it is made when
//   missing), at its top, the graphics named after the audio; nothing is written outside it;
// - anything else: no song and no error.
CdgLookup findCdgSong(const QString& path, const QString& zipFolder);
// Removes what findCdgSong unpacked into `zipFolder`.
void clearZipFolder(const QString& zipFolder);

// The graphics file read whole; nullopt and why when it cannot be read.
std::optional<cdg::Decoder> readCdg(const QString& path, QString* error = nullptr);

}  // namespace quorvel::song
