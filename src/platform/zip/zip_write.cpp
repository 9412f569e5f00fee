// Writing an archive: a new one is built in a folder beside the target and renamed over
// it whole; members are read from their files (or memory) as libzip writes them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/input_file.h"
#include "common/text_codec.h"
#include "platform/zip/zip_archive.h"
#include "platform/zip/zip_internal.h"

namespace quorvel::zip {

namespace {

// Builds a new archive from files, folders and blocks of memory. Adding a member only registers a
// source with libzip, and the contents are read later, through a callback, when libzip writes the
// archive out. Files on disk must therefore still be there at that time. The archive is prepared
// in a private folder next to its target, and a rename puts the finished file in place. Sizes
// noted while adding form the total against which the callback counts its progress.
struct ListedFile {
  QString path;    // on disk
  QString member;  // its name in the archive
  qint64 size = 0;
  std::time_t mtime = 0;
};

// Regular files of `folder` (links to them too), by name without regard to case, then
// by name; with `recurse`, those of its subfolders as "sub/name" after them.
void listFolder(const QString& folder, const QString& prefix, bool recurse, dev_t skipDev,
                ino_t skipIno, std::vector<ListedFile>& out, QString* error,
                const QStringList& leaveOut = {}, int depth = 0) {
  const QByteArray dirName = localFileName(folder);
  DIR* dir = ::opendir(dirName.constData());
  if (!dir) {
    // Only the first failure is kept and the walk goes on, but any text here makes addFolder()
    // refuse the whole folder.
    if (error && error->isEmpty())
      *error =
          QStringLiteral("cannot read the folder %1: %2").arg(shownPath(folder), errnoText(errno));
    return;
  }
  std::vector<std::pair<QString, bool>> entries;  // name, is a folder
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st {};
    // Links are followed, so a link to a file is listed as that file.
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;  // dangling link
    const QString name = fileNameFromLocal(QByteArrayView(e->d_name));
    if (S_ISREG(st.st_mode)) {
      // Compared by device and inode, so the archive's own file is recognised under another name
      // or through a link too.
      if (st.st_dev == skipDev && st.st_ino == skipIno) continue;
      entries.push_back({name, false});
    } else if (S_ISDIR(st.st_mode) && recurse &&
               !(depth == 0 && leaveOut.contains(name, Qt::CaseInsensitive))) {
      struct stat lst {};
      // A linked folder is not walked: it could lead anywhere, round and round.
      if (::fstatat(::dirfd(dir), e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(lst.st_mode))
        entries.push_back({name, true});
    }
  }
  ::closedir(dir);
  // readdir gives no fixed order, so sorting makes the member order repeatable. "b.txt", "sub" and
  // "A.txt" become "A.txt", "b.txt", "sub"; names that differ only in case are settled by the
  // exact comparison.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return !a.second;  // files first
    const int c = a.first.compare(b.first, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (const auto& [name, isDir] : entries) {
    const QString path = folder + QLatin1Char('/') + name;
    if (isDir) {
      // Bounds the recursion to 64 levels below the starting folder.
      if (depth < 64)
        listFolder(path, prefix + name + QLatin1Char('/'), recurse, skipDev, skipIno, out, error,
                   {}, depth + 1);
      continue;
    }
    struct stat st {};
    const QByteArray bytes = localFileName(path);
    // A file that has vanished since the folder was read is left out without an error.
    if (::stat(bytes.constData(), &st) != 0) continue;
    out.push_back({path, prefix + name, qint64(st.st_size), st.st_mtime});
  }
}

// Reads one file (or a block of memory) for libzip, reporting each read as progress.
struct MemberSource {
  // Not owned. It must stay at its address until libzip frees the source, because each open, read
  // and close updates its progress.
  Archive::Impl* owner = nullptr;
  QString member;
  QString file;                     // read when `bytes` is empty
  std::optional<QByteArray> bytes;  // a member made in memory
  // The size promised to libzip and used as the member's progress total; it is taken when the
  // member is added, not when it is read.
  qint64 size = 0;
  std::time_t mtime = 0;
  Fd fd;
  qint64 pos = 0;
  qint64 counted = 0;  // bytes already added to the overall progress
  // Failures are noted here, and libzip fetches them with ZIP_SOURCE_ERROR after a -1.
  zip_error_t error;

  MemberSource() { zip_error_init(&error); }
  ~MemberSource() { zip_error_fini(&error); }
};

// Answers libzip's requests for one member: an open, reads until one returns 0, then a close, with
// questions about size or errors in between. The same source may be opened again, and the free
// request ends its life.
zip_int64_t memberSourceCallback(void* userdata, void* data, zip_uint64_t len,
                                 zip_source_cmd_t cmd) {
  auto* s = static_cast<MemberSource*>(userdata);
  Archive::Impl& o = *s->owner;
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      if (!s->bytes) {
        const QByteArray name = localFileName(s->file);
        const int fd = openRegularDescriptor(name.constData());
        if (fd < 0) {
          zip_error_set(&s->error, ZIP_ER_OPEN, errno);
          return -1;
        }
        s->fd.reset(fd);
      }
      // A source opened again starts from the beginning; a file also gets a fresh descriptor
      // above.
      s->pos = 0;
      o.writing.member = s->member;
      o.writing.fileDone = 0;
      o.writing.fileTotal = s->size;
      o.report(o.writing, true);
      return 0;
    }
    case ZIP_SOURCE_READ: {
      zip_int64_t n = 0;
      if (s->bytes) {
        // With 10 bytes in memory, 8 already read and 8192 asked for, this gives 2; the next call
        // gives 0, which tells libzip the member has ended.
        n = std::min<zip_int64_t>(zip_int64_t(len), zip_int64_t(s->bytes->size()) - s->pos);
        std::memcpy(data, s->bytes->constData() + s->pos, size_t(n));
      } else {
        ssize_t r;
        do r = ::read(s->fd.get(), data, size_t(std::min<zip_uint64_t>(len, SSIZE_MAX)));
        while (r < 0 && errno == EINTR);
        if (r < 0) {
          zip_error_set(&s->error, ZIP_ER_READ, errno);
          return -1;
        }
        n = r;
      }
      s->pos += n;
      o.writing.fileDone = s->pos;
      if (s->pos > s->counted) {  // a second read of the same member adds nothing
        // Adds just the part beyond the furthest point reached: after a full pass over 100 bytes,
        // a second pass that is 60 bytes in leaves the total alone.
        o.writing.allDone += s->pos - s->counted;
        s->counted = s->pos;
      }
      o.report(o.writing, false);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      s->fd.reset();
      o.writing.fileDone = o.writing.fileTotal;
      o.report(o.writing, true);
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = zip_uint64_t(s->size);
      st->mtime = s->mtime;
      // libzip uses only the fields whose bits are set, so both values need theirs.
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      // The one place where a source that libzip accepted is deleted; `s` must not be touched
      // afterwards.
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Announces open, read, close and stat but no seeking, so the data is taken from front to
      // back.
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

bool Archive::Impl::addSource(const QString& memberName, const QString& file,
                              std::optional<QByteArray> bytes, qint64 size, std::time_t mtime,
                              QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // An archive opened for reading or for removals is turned away here, which also covers addFile()
  // and addBytes(), as they make no such check.
  if (!za || !creating) return fail(QStringLiteral("no archive is being created"));
  if (memberName.isEmpty()) return fail(QStringLiteral("a member needs a name"));
  auto* s = new MemberSource;
  s->owner = this;
  s->member = memberName;
  s->file = file;
  s->bytes = std::move(bytes);
  s->size = size;
  s->mtime = mtime;
  // Ownership moves in steps: until this succeeds `s` is ours to delete, then `src` owns it, and
  // once zip_file_add succeeds the archive owns `src`. Freeing at the wrong step would leak it or
  // free it twice.
  zip_source_t* src = zip_source_function(za, memberSourceCallback, s);
  if (!src) {
    delete s;
    return fail(QStringLiteral("%1: cannot add %2 (%3)")
                    .arg(archiveName(), memberName, libzipText(zip_get_error(za))));
  }
  zip_flags_t enc = 0;
  const QByteArray stored = storedText(memberName, &enc);
  // With ZIP_FL_OVERWRITE a member of the same name is replaced; without it the second add would
  // fail.
  const zip_int64_t index = zip_file_add(za, stored.constData(), src, enc | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);  // frees `s` too
    return fail(QStringLiteral("%1: cannot add %2 (%3)")
                    .arg(archiveName(), memberName, libzipText(zip_get_error(za))));
  }
  const auto i = zip_uint64_t(index);
  // Unix tools look for the file mode in the upper 16 bits: a regular file with 0644 is octal
  // 100644, or 0x81A4, giving 0x81A40000.
  zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
  // MP3 audio does not shrink; storing it saves the time.
  if (memberName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
    zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
  if (!password.isEmpty()) {
    const QByteArray pw = storedText(password, nullptr);
    if (zip_file_set_encryption(za, i, ZIP_EM_TRAD_PKWARE, pw.constData()) != 0)
      return fail(QStringLiteral("%1: cannot protect %2 with the password (%3)")
                      .arg(archiveName(), memberName, libzipText(zip_get_error(za))));
  }
  // A member added again under the same name replaces the first: its bytes are not read.
  qint64& pending = pendingSizes[stored];
  // A new name starts at 0 in the map. Adding 100 bytes raises the total by 100; adding the same
  // name again with 250 raises it by 150, to 250.
  writing.allTotal += size - pending;
  pending = size;
  changed = true;
  return true;
}

bool Archive::create(const QString& path, QString* error) {
  // An archive already open is dropped with its pending changes, even if the new one then cannot
  // be created.
  d_->release();
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QByteArray name = localFileName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Written through to the file the link names, as every output of the program is.
    if (char* real = ::realpath(name.constData(), nullptr)) {
      // The rename at the end would otherwise replace the link itself and leave the file it names
      // unchanged.
      name = real;
      std::free(real);
    }
  }
  if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return fail(QStringLiteral("%1 is a folder").arg(shownPath(path)));
  const qsizetype cut = name.lastIndexOf('/');
  // "/a/b.zip" gives "/a", "/b.zip" gives "/" and a bare "b.zip" gives ".".
  const QByteArray parent = cut > 0 ? name.left(cut) : cut == 0 ? QByteArray("/") : QByteArray(".");
  if (::stat(parent.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(QStringLiteral("%1: the folder %2 does not exist")
                    .arg(shownPath(path), decodeFileText(parent)));
  // Lies beside the target so that the final rename stays within one file system. Cutting the name
  // at 180 bytes keeps the folder name to 196 at most, under the usual limit of 255.
  QByteArray work = parent + "/.quorvel-" + name.mid(cut + 1).left(180) + "-XXXXXX";
  if (!::mkdtemp(work.data()))
    return fail(QStringLiteral("%1 cannot be created (%2)").arg(shownPath(path), errnoText(errno)));
  d_->workGuard = RemovedOnSignal(work, TemporaryKind::Folder);
  // Recorded before zip_open, so that release() can remove the folder if the open fails.
  d_->workFolder = work;
  d_->workFile = work + "/archive";  // short: libzip's own temporary adds to the name
  d_->target = name;
  int code = 0;
  zip_t* za = zip_open(d_->workFile.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    d_->release();
    return fail(
        QStringLiteral("%1 cannot be created (%2)").arg(shownPath(path), libzipCodeText(code)));
  }
  d_->za = za;
  // The resolved name, so for a link path() returns the file behind it; addFolder() uses it to
  // find the archive's own file.
  d_->path = fileNameFromLocal(name);
  d_->creating = true;
  return true;
}

bool Archive::Impl::moveIntoPlace(QString* error) {
  auto fail = [&](int err) {
    if (error)
      *error = QStringLiteral("%1 cannot be written (%2)").arg(shownPath(path), errnoText(err));
    return false;
  };
  // A file replaced keeps its permissions, as libzip keeps them when it writes in place.
  struct stat st {};
  if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::chmod(workFile.constData(), st.st_mode & 07777) != 0)
    return fail(errno);
  // Comes after the permissions are set, so the new file never stands under the target's name with
  // others. Readers see either the old archive or the complete new one.
  if (::rename(workFile.constData(), target.constData()) != 0) return fail(errno);
  return true;
}

bool Archive::addFolder(const QString& folder, QString* error, const QStringList& leaveOut) {
  Impl& d = *d_;
  if (!d.za || !d.creating) {
    if (error) *error = QStringLiteral("no archive is being created");
    return false;
  }
  struct stat own {};
  const QByteArray ownName = localFileName(d.path);
  // A target that does not exist yet has no identity to compare, and -1 is passed in its place.
  const bool haveOwn = ::stat(ownName.constData(), &own) == 0;
  std::vector<ListedFile> files;
  QString why;
  listFolder(folder, QString(), d.preserve, haveOwn ? own.st_dev : dev_t(-1),
             haveOwn ? own.st_ino : ino_t(-1), files, &why, leaveOut);
  if (!why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  // The list is complete before the first member is added, so an unreadable folder adds nothing.
  // If an add fails part of the way, the members before it stay pending.
  for (const ListedFile& f : files)
    if (!d.addSource(f.member, f.path, std::nullopt, f.size, f.mtime, error)) return false;
  return true;
}

bool Archive::addFile(const QString& file, const QString& memberName, QString* error) {
  if (const QString why = inputFileProblem(file); !why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  struct stat st {};
  const QByteArray name = localFileName(file);
  ::stat(name.constData(), &st);
  return d_->addSource(memberName, file, std::nullopt, qint64(st.st_size), st.st_mtime, error);
}

bool Archive::addBytes(const QString& memberName, const QByteArray& bytes, QString* error) {
  // The optional holds a value even for an empty block, so the callback reads memory and never
  // tries to open the empty file name.
  return d_->addSource(memberName, QString(), bytes, bytes.size(), std::time(nullptr), error);
}

}  // namespace quorvel::zip
