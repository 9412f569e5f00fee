/*
 * Lists, searches and empties a folder through system calls and std::filesystem. fileNoCase
 * searches what filesIn lists, so hidden files and subfolders are not found by it, whereas
 * emptyFolder removes those too.
 */
#include "package/package_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "common/input_file.h"
#include "common/text_codec.h"

namespace quorvel::package {

std::vector<QString> filesIn(const QString& folder) {
  std::vector<QString> names;
  const QByteArray dirName = localFileName(folder);
  DIR* dir = ::opendir(dirName.constData());
  // A folder that cannot be opened looks the same to callers as an empty one.
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // hidden, and "." and ".."
    struct stat st {};
    // Flags of 0 make fstatat follow links: a link to a regular file is listed, one that leads
    // nowhere is not.
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(fileNameFromLocal(QByteArrayView(e->d_name)));
  }
  ::closedir(dir);
  return names;
}

QString fileNoCase(const QString& folder, const QString& name) {
  QString best;
  for (const QString& n : filesIn(folder)) {
    // An exact match wins wherever it stands in the listing; among names that differ in case
    // alone, the first one listed is taken.
    if (n == name) return folder + QLatin1Char('/') + n;
    if (best.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
      best = folder + QLatin1Char('/') + n;
  }
  return best;
}

bool emptyFolder(const QString& folder, QString* error) {
  namespace fs = std::filesystem;
  const QByteArray bytes = localFileName(folder);
  const QString shown = decodeFileText(bytes);
  struct stat st {};
  // lstat looks at the link itself, where stat would pass a link to a folder as a folder. If it
  // fails, `st` is still zeroed and the message is "is no folder".
  if (::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error)
      *error = S_ISLNK(st.st_mode)
                   ? QStringLiteral("%1 is a link, not a folder; nothing was removed").arg(shown)
                   : QStringLiteral("%1 is no folder").arg(shown);
    return false;
  }
  std::error_code ec, removeError;
  const fs::path root(bytes.toStdString());
  for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code one;
    fs::remove_all(it->path(), one);  // never follows a link
    // One entry that cannot be removed does not stop the rest; the first such error is reported.
    if (one && !removeError) removeError = one;
  }
  // An error in listing the folder comes before one in removing.
  if (!ec) ec = removeError;
  if (ec) {
    if (error)
      *error = QStringLiteral("%1 cannot be emptied: %2")
                   .arg(shown, QString::fromLocal8Bit(ec.message().c_str()));
    return false;
  }
  return true;
}

}  // namespace quorvel::package
