#pragma once
// Building a song package from a folder: the steps of the builder window without it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "model/song_kind.h"
#include "package/package_facts.h"
#include "platform/zip/zip_archive.h"

namespace quorvel::package {

struct PackageBuild {
  QString folder;              // every file in it goes into the package
  QString output;              // the package written; an existing one is replaced only when done
  QString password;            // empty: none (what the player expects)
  bool preservePaths = false;  // off: members at the top level
  QStringList leaveOut;        // subfolders of `folder` that stay out even so
  // Members made in memory (the facts file of the command line), added after the
  // folder's files and replacing one of the same name.
  std::vector<std::pair<QString, QByteArray>> extraMembers;
  zip::ProgressFn progress;  // per file and overall, real bytes
};

// The player finds a package's facts under the package's own name: a package named
// otherwise than its title carries them under that name as well.
void addFactsUnderPackageName(PackageBuild& build, const PackageFacts& facts);

// Writes the package. False with the reason (the folder unreadable or empty, the output
// a folder or not writable); the file at `output` is then as it was.
bool buildPackage(const PackageBuild& build, QString* error);

// The first item of the first line of an LRC file (up to a comma, or a quoted item),
// as the builder reads "syncro.lrc" to tell whether a MIDI song has lyrics. Empty for a
// missing or empty file.
QString lrcFirstItem(const QString& lrcPath);

// Copies the song a recording was made on into `folder`: "ZZZZ.MID" for a MIDI song,
// with `syncroLrc` as "LIRICA.LRC" when its first item is not empty; "ZZZZ.MP3" for any
// other. Existing files are replaced.
bool stageSourceSong(const QString& songPath, const QString& folder, const QString& syncroLrc,
                     QString* error);

}  // namespace quorvel::package
