#include "library/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSet>
#include <algorithm>

#include "common/input_file.h"
#include "library/song_probe.h"
#include "song/cdg_song.h"

namespace quorvel::library {

namespace {

struct Entry {
  QByteArray name;
  QString shown;  // the name as a QString (escaped bytes kept)
  struct stat st;
};

QString baseOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? name : name.left(dot);
}

// The pairing rule of song/cdg_song (same base name, letter case aside) over one listing,
// rather than a listing of the folder for every file.
class NamesNoCase {
 public:
  explicit NamesNoCase(const std::vector<Entry>& files) {
    for (const Entry& e : files) lower_.insert(e.shown.toLower());
  }
  bool has(const QString& name) const { return lower_.contains(name.toLower()); }

 private:
  QSet<QString> lower_;
};

void walk(const QByteArray& dirBytes, std::vector<FoundFile>& out,
          const std::atomic<bool>* cancel) {
  DIR* dir = ::opendir(dirBytes.constData());
  if (!dir) return;
  std::vector<Entry> files;
  std::vector<QByteArray> subfolders;
  const int fd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    const QByteArray name(d->d_name);
    if (name == "." || name == "..") continue;
    Entry e{name, fileNameFromLocal(name), {}};
    // Follows a link to a file; a link to a folder is left out below.
    if (::fstatat(fd, d->d_name, &e.st, 0) != 0) continue;
    if (S_ISDIR(e.st.st_mode)) {
      struct stat own {};
      if (::fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode))
        subfolders.push_back(dirBytes + '/' + name);
    } else if (S_ISREG(e.st.st_mode) && !libraryKind(e.shown).isEmpty()) {
      files.push_back(std::move(e));
    }
  }
  ::closedir(dir);
  const NamesNoCase names(files);
  const QString folder = fileNameFromLocal(dirBytes);
  for (const Entry& e : files) {
    FoundFile f;
    const bool cdg = song::isCdgFile(e.shown);
    const QString base = baseOf(e.shown);
    // A ".cdg" with its audio beside is that audio's song.
    if (cdg &&
        (names.has(base + QStringLiteral(".mp3")) || names.has(base + QStringLiteral(".wav"))))
      continue;
    if (!cdg && !song::isZipFile(e.shown) && libraryKind(e.shown) == QLatin1String("Audio"))
      f.cdgBeside = names.has(base + QStringLiteral(".cdg"));
    f.path = folder + QLatin1Char('/') + e.shown;
    f.size = qint64(e.st.st_size);
    f.mtimeNs = qint64(e.st.st_mtim.tv_sec) * 1000000000 + e.st.st_mtim.tv_nsec;
    out.push_back(std::move(f));
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const QByteArray& sub : subfolders) {
    if (cancel && *cancel) return;
    walk(sub, out, cancel);
  }
}

}  // namespace

bool isReadableFolder(const QString& folder) {
  const QByteArray bytes = localFileName(folder);
  struct stat st {};
  return ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(bytes.constData(), R_OK | X_OK) == 0;
}

void walkFolder(const QString& folder, std::vector<FoundFile>& out,
                const std::atomic<bool>* cancel) {
  QByteArray bytes = localFileName(folder);
  while (bytes.size() > 1 && bytes.endsWith('/')) bytes.chop(1);
  walk(bytes, out, cancel);
}

}  // namespace quorvel::library
