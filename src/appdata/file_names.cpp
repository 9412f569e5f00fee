/*
 * Splits and joins path names and looks entries up on disk. GetFileName and RPP take both slash
 * and backslash as separators, while findNoCase joins with RPP and lists the folder only when the
 * exact spelling is not there.
 */
#include "appdata/file_names.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "common/input_file.h"

namespace quorvel {

namespace {
bool isSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Exists and is no folder, links followed. stat on the name's own bytes: QFileInfo
// cannot find a name that is not UTF-8.
bool existsNotFolder(const QString& name) {
  struct stat st {};
  return !name.isEmpty() && ::stat(localFileName(name).constData(), &st) == 0 &&
         !S_ISDIR(st.st_mode);
}
}  // namespace

QString GetFileName(const QString& path) {
  // A path that ends in a separator gives an empty name.
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (isSeparator(path[i])) return path.mid(i + 1);
  return path;
}

QString RPP(const QString& path) {
  if (!path.isEmpty() && isSeparator(path.back())) return path;
  return path + QLatin1Char('/');
}

bool FileExists(const QString& name) {
  // Names starting with a dot count as absent here, but not in EsisteFile.
  return existsNotFolder(name) && !QFileInfo(name).fileName().startsWith(QLatin1Char('.'));
}

bool EsisteFile(const QString& name) {
  return existsNotFolder(name);
}

QString findNoCase(const QString& folder, const QString& name) {
  const QString base = RPP(folder);
  if (QFileInfo::exists(base + name)) return base + name;
  const QDir dir(folder);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return base + e;
  // Without a match the path is still returned, as makeWorkFolders needs it to create a missing
  // folder.
  return base + name;
}

}  // namespace quorvel
