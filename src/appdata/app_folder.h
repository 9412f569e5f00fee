#pragma once
// The application folder: where the working folders (PLAY, TKKK, TMPK, SONGCUSTOM)
// and the fixed files (config.krn, chorium.SF2, LiveTrack.wav …) live.
#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvel {

struct AppFolder {
  QString path;        // the folder itself, without a trailing separator
  QString installDir;  // folder of the executable (shipped files when `path` is a fallback)
  // The folder asked for when it could not be written and `path` is the fallback; else empty.
  QString unwritable;
  // Working folders kept elsewhere because the entry of that name in `path` is no real
  // folder (see makeWorkFolders): upper-case name -> the folder used instead.
  QMap<QString, QString> standIns;

  // Entry `name` in the application folder, matched without regard to case.
  QString file(const QString& name) const;
  // Entry `name` inside working folder `folder` ("TMPK" …), both matched without regard to case.
  QString file(const QString& folder, const QString& name) const;
  // A working folder, matched without regard to case, or its stand-in.
  QString folder(const QString& name) const;
};

// Creates the working folders PLAY, TKKK, TMPK and SONGCUSTOM where they are missing.
// TKKK and TMPK are emptied at every load and at exit, so only a real folder will do:
// an entry of that name that is a symbolic link (to a folder, to a file, dangling) or a
// file is left exactly as it is, and a real folder "<name>.quorvel" beside it is used in
// its place (a new "<name>.quorvel-XXXXXX" when that name is taken by something else
// too). Returns one sentence for each folder so replaced, naming both.
QStringList makeWorkFolders(AppFolder& folder);

// Deletes every entry of `dir` that is not a folder: files, and links as links, never
// what they point to. A `dir` that is itself a link, or no folder, is left alone and
// nothing is deleted. With `subFolders`, the folders inside go too, with all they hold,
// and a link inside is never followed either. Returns a line for each entry that could
// not be deleted.
QStringList emptyFolderNoFollow(const QString& dir, bool subFolders = false);

// Chooses the application folder: `--app-dir DIR` (or `--app-dir=DIR`) in `args`, else
// `envDir` (QUORVEL_APP_DIR), else `exeDir` (the user's fallback folder for an installed
// program, see isInstalledLayout). A folder that cannot be created or written
// falls back to $XDG_DATA_HOME/quorvel (~/.local/share/quorvel); the reason goes to stderr
// and `unwritable` names the folder asked for, so the window can say so too.
AppFolder resolveAppFolder(const QStringList& args, const QString& envDir, const QString& exeDir);

// True when `exeDir` is the bin folder of an installed prefix (PREFIX/share/quorvel beside it):
// such a program keeps its working files in the user's fallback folder.
bool isInstalledLayout(const QString& exeDir);

// The same from the real process: QUORVEL_APP_DIR and the executable's folder.
AppFolder resolveAppFolder(const QStringList& args);

// The user's fallback folder ($XDG_DATA_HOME/quorvel or ~/.local/share/quorvel).
QString fallbackAppFolder();

}  // namespace quorvel
