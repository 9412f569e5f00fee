/*
 * Chooses a SoundFont by trying folders in a fixed order and stopping at the first one that yields
 * an existing file. The result is not proof that a file exists, because the final fallback is
 * returned after its own check has failed.
 */
#include "appdata/sound_font_path.h"

#include <QDir>
#include <QFileInfo>

#include "appdata/file_names.h"

namespace quorvel {

namespace {

bool isFile(const QString& path) {
  // QFileInfo follows symbolic links, so a link to a SoundFont counts and a dangling one does not.
  return !path.isEmpty() && QFileInfo(path).isFile();
}

// default-GM.sf2 is the Debian alternative that follows the installed GM font packages.
QString systemSoundFont(const QString& dir) {
  for (const char* name : {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (isFile(path)) return path;
  }
  // Sorting by name makes the pick repeatable: of b.sf2 and a.sf2, a.sf2 is taken.
  const QStringList any = QDir(dir).entryList({QStringLiteral("*.sf2"), QStringLiteral("*.SF2")},
                                              QDir::Files, QDir::Name);
  return any.isEmpty() ? QString() : QDir(dir).filePath(any.first());
}

}  // namespace

QString systemSoundFontDir() {
  if (qEnvironmentVariableIsSet("QUORVEL_SOUNDFONT_DIR"))
    return qEnvironmentVariable("QUORVEL_SOUNDFONT_DIR");
  return QStringLiteral("/usr/share/sounds/sf2");
}

QString defaultSoundFontPath(const AppFolder& folder, const QString& systemDir) {
  const QString own = folder.file(QStringLiteral("chorium.SF2"));
  if (isFile(own)) return own;
  if (!folder.installDir.isEmpty()) {
    const QString shipped = findNoCase(folder.installDir, QStringLiteral("chorium.SF2"));
    // findNoCase returns a joined path even without a match, so the file still has to be checked.
    if (isFile(shipped)) return shipped;
  }
  if (!systemDir.isEmpty()) {
    const QString system = systemSoundFont(systemDir);
    if (!system.isEmpty()) return system;
  }
  return own;
}

}  // namespace quorvel
