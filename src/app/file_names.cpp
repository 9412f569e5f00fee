/*
 * Small path helpers that accept both slash styles, plus file tests and a lookup that ignores
 * case. The lookup always returns a path, found or not, so callers must test for existence
 * themselves.
 */
#include "app/file_names.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {
bool isSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
}  // namespace

QString GetFileName(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (isSeparator(path[i])) return path.mid(i + 1);
  return path;
}

QString RPP(const QString& path) {
  if (!path.isEmpty() && isSeparator(path.back())) return path;
  return path + QLatin1Char('/');
}

bool FileExists(const QString& name) {
  if (name.isEmpty()) return false;
  const QFileInfo info(name);
  if (!info.exists() || info.isDir()) return false;
  // Names starting with a dot count as absent here; EsisteFile accepts them.
  return !info.fileName().startsWith(QLatin1Char('.'));
}

bool EsisteFile(const QString& name) {
  if (name.isEmpty()) return false;
  const QFileInfo info(name);
  return info.exists() && !info.isDir();
}

QString findNoCase(const QString& folder, const QString& name) {
  const QString base = RPP(folder);
  // An exact match wins and saves listing the folder.
  if (QFileInfo::exists(base + name)) return base + name;
  const QDir dir(folder);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return base + e;
  // Without a match the name comes back as asked, ready for creating the file.
  return base + name;
}

}  // namespace quorvel
