#pragma once
// quorvel.ini in the application folder: the options beyond config.krn's fixed record,
// each written (atomically) as soon as it changes.
#include <QString>

namespace quorvel {

inline const QString kOptionsFileName = QStringLiteral("quorvel.ini");

class OptionsFile {
 public:
  explicit OptionsFile(const QString& appFolder);
  QString text(const QString& key, const QString& otherwise = {}) const;
  // False, with the reason, when the file could not be written; the old file then stays.
  bool setText(const QString& key, const QString& value, QString* error);

 private:
  QString path_;
};

}  // namespace quorvel
