#pragma once
// The application folder: where the working folders (PLAY, TKKK, TMPK, SONGCUSTOM)
// and the fixed files (config.krn, chorium.SF2, LiveTrack.wav …) live.
#include <QString>
#include <QStringList>

namespace quorvel {

struct AppFolder {
  QString path;        // the folder itself, without a trailing separator
  QString installDir;  // folder of the executable (shipped files when `path` is a fallback)

  // Entry `name` in the application folder, matched without regard to case.
  QString file(const QString& name) const;
  // Entry `name` inside working folder `folder` ("TMPK" …), both matched without regard to case.
  QString file(const QString& folder, const QString& name) const;
  // A working folder, matched without regard to case.
  QString folder(const QString& name) const;
};

// Chooses the application folder: `--app-dir DIR` (or `--app-dir=DIR`) in `args`, else
// `envDir` (QUORVEL_APP_DIR), else `exeDir`. A folder that cannot be created or written
// falls back to $XDG_DATA_HOME/quorvel (~/.local/share/quorvel); the reason goes to stderr.
AppFolder resolveAppFolder(const QStringList& args, const QString& envDir, const QString& exeDir);

// The same from the real process: QUORVEL_APP_DIR and the executable's folder.
AppFolder resolveAppFolder(const QStringList& args);

// The user's fallback folder ($XDG_DATA_HOME/quorvel or ~/.local/share/quorvel).
QString fallbackAppFolder();

}  // namespace quorvel
