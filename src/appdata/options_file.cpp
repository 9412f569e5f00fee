/*
 * Every call opens its own QSettings on the same INI path, so the object holds only that path and
 * no cached values.
 */
#include "appdata/options_file.h"

#include <QDir>
#include <QSettings>

namespace quorvel {

OptionsFile::OptionsFile(const QString& appFolder)
    : path_(QDir(appFolder).filePath(kOptionsFileName)) {}

QString OptionsFile::text(const QString& key, const QString& otherwise) const {
  const QSettings s(path_, QSettings::IniFormat);
  return s.value(key, otherwise).toString();
}

bool OptionsFile::setText(const QString& key, const QString& value, QString* error) {
  QSettings s(path_, QSettings::IniFormat);
  s.setValue(key, value);
  s.sync();  // QSettings writes a temporary file and renames it over the old one
  // The status is read after sync() because setValue() only changes the copy in memory; a failed
  // write would not show before it.
  if (s.status() == QSettings::NoError) return true;
  if (error)
    *error =
        s.status() == QSettings::AccessError
            ? QStringLiteral("%1 cannot be written").arg(QDir::toNativeSeparators(path_))
            : QStringLiteral("%1 is not a valid options file").arg(QDir::toNativeSeparators(path_));
  return false;
}

}  // namespace quorvel
