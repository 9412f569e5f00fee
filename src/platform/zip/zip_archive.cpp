#include "platform/zip/zip_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "common/input_file.h"
#include "common/signal_cleanup.h"
#include "common/text_codec.h"
#include "platform/zip/winzip_aes.h"

namespace quorvel::zip {

namespace {

QString errnoText(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

QString libzipText(zip_error_t* e) {
  return QStringLiteral("libzip: %1").arg(QString::fromUtf8(zip_error_strerror(e)));
}

QString libzipCodeText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  QString t = libzipText(&e);
  zip_error_fini(&e);
  return t;
}

// The name as a person reads it: its bytes as file text.
QString shownPath(const QString& path) {
  return decodeFileText(localFileName(path));
}

QString shownFileName(const QString& path) {
  const QString p = shownPath(path);
  const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
  return cut >= 0 ? p.mid(cut + 1) : p;
}

bool isAscii(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The bytes a name or password is stored as. Windows-1252 where it carries the text
// whole (what the packages' home system reads), else UTF-8 flagged as such. A file name
// that is not UTF-8 on disk keeps its own bytes.
QByteArray storedText(const QString& text, zip_flags_t* flags) {
  if (isAscii(text)) {
    if (flags) *flags = ZIP_FL_ENC_GUESS;
    return text.toLatin1();
  }
  const QByteArray own = localFileName(text);
  if (!isValidUtf8(std::string_view(own.constData(), size_t(own.size())))) {
    if (flags) *flags = ZIP_FL_ENC_CP437;  // stored as given, without the UTF-8 flag
    return own;
  }
  const QByteArray cp = encodeCp1252(text);
  if (decodeCp1252(std::string_view(cp.constData(), size_t(cp.size()))) == text &&
      !isValidUtf8(std::string_view(cp.constData(), size_t(cp.size())))) {
    if (flags) *flags = ZIP_FL_ENC_CP437;
    return cp;
  }
  if (flags) *flags = ZIP_FL_ENC_UTF_8;
  return text.toUtf8();
}

void defaultLog(const QString& line) {
  std::fprintf(stderr, "quorvel: %s\n", line.toLocal8Bit().constData());
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens (creating it when missing) the folder `part` inside `dir`, never through a link.
int openSubfolder(int dir, const QString& part, bool create, int* err) {
  const QByteArray name = localFileName(part);
  if (create && ::mkdirat(dir, name.constData(), 0755) != 0 && errno != EEXIST) {
    *err = errno;
    return -1;
  }
  const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *err = errno;
  return fd;
}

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
    if (error && error->isEmpty())
      *error =
          QStringLiteral("cannot read the folder %1: %2").arg(shownPath(folder), errnoText(errno));
    return;
  }
  std::vector<std::pair<QString, bool>> entries;  // name, is a folder
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;  // dangling link
    const QString name = fileNameFromLocal(QByteArrayView(e->d_name));
    if (S_ISREG(st.st_mode)) {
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
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return !a.second;  // files first
    const int c = a.first.compare(b.first, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (const auto& [name, isDir] : entries) {
    const QString path = folder + QLatin1Char('/') + name;
    if (isDir) {
      if (depth < 64)
        listFolder(path, prefix + name + QLatin1Char('/'), recurse, skipDev, skipIno, out, error,
                   {}, depth + 1);
      continue;
    }
    struct stat st {};
    const QByteArray bytes = localFileName(path);
    if (::stat(bytes.constData(), &st) != 0) continue;
    out.push_back({path, prefix + name, qint64(st.st_size), st.st_mtime});
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

struct Archive::Impl {
  zip_t* za = nullptr;
  QString path;
  bool creating = false;
  bool forUpdate = false;
  bool changed = false;

  QString folder;
  QString password;
  PasswordFn provider;
  bool preserve = false;
  ProgressFn progress;
  LogFn log = defaultLog;

  // Progress of the archive being written: the sources below report their reads.
  Progress writing;
  std::map<QByteArray, qint64> pendingSizes;  // stored name -> bytes, of members added
  int lastFilePercent = -1, lastAllPercent = -1;

  // A new archive is written in a folder of our own beside the target (libzip puts its
  // temporary file next to the archive), then renamed over it whole.
  QByteArray workFolder, workFile, target;
  RemovedOnSignal workGuard;

  void report(Progress& p, bool force) {
    if (!progress) return;
    const int f = p.filePercent(), a = p.overallPercent();
    if (!force && f == lastFilePercent && a == lastAllPercent) return;
    lastFilePercent = f;
    lastAllPercent = a;
    progress(p);
  }

  void release() {
    if (za) zip_discard(za);
    za = nullptr;
    removeTemporary(workFolder, TemporaryKind::Folder);
    workGuard.release();
    workFolder.clear();
    workFile.clear();
    target.clear();
    path.clear();
    creating = forUpdate = changed = false;
    writing = {};
    pendingSizes.clear();
  }

  QString archiveName() const { return shownFileName(path); }
  bool moveIntoPlace(QString* error);

  MemberInfo memberAt(zip_uint64_t index) const;
  bool addSource(const QString& memberName, const QString& file, std::optional<QByteArray> bytes,
                 qint64 size, std::time_t mtime, QString* error);
};

MemberInfo Archive::Impl::memberAt(zip_uint64_t index) const {
  MemberInfo m;
  if (const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW))
    m.name = decodeFileText(std::string_view(raw));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) == 0) {
    if (st.valid & ZIP_STAT_SIZE) m.size = qint64(std::min<zip_uint64_t>(st.size, LLONG_MAX));
    if (st.valid & ZIP_STAT_COMP_SIZE)
      m.compressedSize = qint64(std::min<zip_uint64_t>(st.comp_size, LLONG_MAX));
    if (st.valid & ZIP_STAT_MTIME) m.mtime = st.mtime;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) m.encrypted = st.encryption_method != ZIP_EM_NONE;
  }
  m.isFolder = !m.name.isEmpty() &&
               (m.name.back() == QLatin1Char('/') || m.name.back() == QLatin1Char('\\'));
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX)
    m.isLink = ((attr >> 16) & S_IFMT) == S_IFLNK;
  return m;
}

// ---- sources of the archive being written ----------------------------------------------

namespace {

// Reads one file (or a block of memory) for libzip, reporting each read as progress.
struct MemberSource {
  Archive::Impl* owner = nullptr;
  QString member;
  QString file;                     // read when `bytes` is empty
  std::optional<QByteArray> bytes;  // a member made in memory
  qint64 size = 0;
  std::time_t mtime = 0;
  Fd fd;
  qint64 pos = 0;
  qint64 counted = 0;  // bytes already added to the overall progress
  zip_error_t error;

  MemberSource() { zip_error_init(&error); }
  ~MemberSource() { zip_error_fini(&error); }
};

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
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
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
  if (!za || !creating) return fail(QStringLiteral("no archive is being created"));
  if (memberName.isEmpty()) return fail(QStringLiteral("a member needs a name"));
  auto* s = new MemberSource;
  s->owner = this;
  s->member = memberName;
  s->file = file;
  s->bytes = std::move(bytes);
  s->size = size;
  s->mtime = mtime;
  zip_source_t* src = zip_source_function(za, memberSourceCallback, s);
  if (!src) {
    delete s;
    return fail(QStringLiteral("%1: cannot add %2 (%3)")
                    .arg(archiveName(), memberName, libzipText(zip_get_error(za))));
  }
  zip_flags_t enc = 0;
  const QByteArray stored = storedText(memberName, &enc);
  const zip_int64_t index = zip_file_add(za, stored.constData(), src, enc | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);  // frees `s` too
    return fail(QStringLiteral("%1: cannot add %2 (%3)")
                    .arg(archiveName(), memberName, libzipText(zip_get_error(za))));
  }
  const auto i = zip_uint64_t(index);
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
  writing.allTotal += size - pending;
  pending = size;
  changed = true;
  return true;
}

// ---------------------------------------------------------------------------------------

Archive::Archive() : d_(std::make_unique<Impl>()) {}
Archive::~Archive() {
  d_->release();
}

bool Archive::isOpen() const {
  return d_->za != nullptr;
}
QString Archive::path() const {
  return d_->path;
}
void Archive::setExtractionFolder(const QString& folder) {
  d_->folder = folder;
}
void Archive::setPassword(const QString& password) {
  d_->password = password;
}
void Archive::setPasswordProvider(PasswordFn provider) {
  d_->provider = std::move(provider);
}
void Archive::setPreservePaths(bool preserve) {
  d_->preserve = preserve;
}
void Archive::setProgress(ProgressFn progress) {
  d_->progress = std::move(progress);
}
void Archive::setLog(LogFn log) {
  d_->log = log ? std::move(log) : LogFn(defaultLog);
}

bool Archive::open(const QString& path, QString* error, bool forUpdate) {
  d_->release();
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // A FIFO or a device would hold the open up, or never end.
  if (const QString why = inputFileProblem(path); !why.isEmpty()) return fail(why);
  const QByteArray name = localFileName(path);
  int code = 0;
  zip_t* za = zip_open(name.constData(), forUpdate ? 0 : ZIP_RDONLY, &code);
  if (!za) {
    const QString file = shownPath(path);
    switch (code) {
      case ZIP_ER_NOZIP:
        return fail(QStringLiteral("%1 is not a ZIP archive (%2)").arg(file, libzipCodeText(code)));
      case ZIP_ER_INCONS:
        return fail(QStringLiteral("%1 is damaged (%2)").arg(file, libzipCodeText(code)));
      default:
        return fail(QStringLiteral("%1 cannot be opened (%2)").arg(file, libzipCodeText(code)));
    }
  }
  d_->za = za;
  d_->path = path;
  d_->forUpdate = forUpdate;
  return true;
}

bool Archive::create(const QString& path, QString* error) {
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
      name = real;
      std::free(real);
    }
  }
  if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
    return fail(QStringLiteral("%1 is a folder").arg(shownPath(path)));
  const qsizetype cut = name.lastIndexOf('/');
  const QByteArray parent = cut > 0 ? name.left(cut) : cut == 0 ? QByteArray("/") : QByteArray(".");
  if (::stat(parent.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(QStringLiteral("%1: the folder %2 does not exist")
                    .arg(shownPath(path), decodeFileText(parent)));
  QByteArray work = parent + "/.quorvel-" + name.mid(cut + 1).left(180) + "-XXXXXX";
  if (!::mkdtemp(work.data()))
    return fail(QStringLiteral("%1 cannot be created (%2)").arg(shownPath(path), errnoText(errno)));
  d_->workGuard = RemovedOnSignal(work, TemporaryKind::Folder);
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
  if (::rename(workFile.constData(), target.constData()) != 0) return fail(errno);
  return true;
}

std::vector<MemberInfo> Archive::members() const {
  std::vector<MemberInfo> out;
  if (!d_->za) return out;
  const zip_int64_t n = zip_get_num_entries(d_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (!zip_get_name(d_->za, zip_uint64_t(i), ZIP_FL_ENC_RAW)) continue;  // removed
    out.push_back(d_->memberAt(zip_uint64_t(i)));
  }
  return out;
}

ExtractResult Archive::extract(const QString& mask) {
  Impl& d = *d_;
  ExtractResult r;
  if (!d.za || d.creating) {
    r.error = QStringLiteral("no archive is open to extract from");
    return r;
  }
  const QString archive = d.archiveName();
  const QByteArray folderName = localFileName(d.folder);
  Fd root(d.folder.isEmpty() ? -1
                             : ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    r.error = d.folder.isEmpty() ? QStringLiteral("%1: no extraction folder is set").arg(archive)
                                 : QStringLiteral("%1: cannot extract into %2: %3")
                                       .arg(archive, shownPath(d.folder), errnoText(errno));
    return r;
  }

  // What the archive declares is checked whole before the first byte is written.
  struct Planned {
    zip_uint64_t index;
    MemberInfo info;
  };
  std::vector<Planned> plan;
  qint64 total = 0;
  const zip_int64_t count = zip_get_num_entries(d.za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (!zip_get_name(d.za, zip_uint64_t(i), ZIP_FL_ENC_RAW)) continue;  // removed
    MemberInfo info = d.memberAt(zip_uint64_t(i));
    if (!matchesMask(info.name, mask)) continue;
    if (!info.isFolder) {
      if (info.size > kMaxMemberBytes) {
        r.error = QStringLiteral(
                      "%1: the member \"%2\" declares %3 bytes, more than the 2 GB a member may "
                      "hold; nothing was extracted")
                      .arg(archive, info.name)
                      .arg(info.size);
        return r;
      }
      total += std::max<qint64>(0, info.size);
      if (total > kMaxArchiveBytes) {
        r.error = QStringLiteral(
                      "%1: its members declare more than the 4 GB a package may hold in all; "
                      "nothing was extracted")
                      .arg(archive);
        return r;
      }
    }
    plan.push_back({zip_uint64_t(i), std::move(info)});
  }
  r.ok = true;

  Progress prog;
  prog.allTotal = total;
  int lastFile = -1, lastAll = -1;
  auto report = [&](bool force) {
    if (!d.progress) return;
    const int f = prog.filePercent(), a = prog.overallPercent();
    if (!force && f == lastFile && a == lastAll) return;
    lastFile = f;
    lastAll = a;
    d.progress(prog);
  };

  std::optional<QString> password;
  if (!d.password.isEmpty()) password = d.password;
  bool asked = false;

  auto skip = [&](const MemberInfo& m, SkipKind kind, const QString& why) {
    const QString line =
        QStringLiteral("%1: member \"%2\" not extracted: %3").arg(archive, m.name, why);
    r.skipped.push_back({m.name, kind, line});
    d.log(line);
    if (!m.isFolder) prog.allDone += std::max<qint64>(0, m.size);
  };

  std::vector<char> buffer(1 << 16);
  for (const Planned& p : plan) {
    const MemberInfo& m = p.info;
    if (const QString why = unsafeNameReason(m.name); !why.isEmpty()) {
      skip(m, SkipKind::UnsafeName, why);
      continue;
    }
    if (m.isLink) {
      skip(m, SkipKind::Link, QStringLiteral("it is a symbolic link"));
      continue;
    }
    const std::vector<QString> parts = nameParts(m.name);
    if (parts.empty()) {
      if (!m.isFolder) skip(m, SkipKind::UnsafeName, QStringLiteral("its name names no file"));
      continue;
    }

    // The folders on the way, each opened without following a link.
    const size_t folders = m.isFolder ? parts.size() : parts.size() - 1;
    Fd dir(::dup(root.get()));
    int err = 0;
    for (size_t k = 0; k < folders && dir.get() >= 0; ++k)
      dir.reset(openSubfolder(dir.get(), parts[k], true, &err));
    if (dir.get() < 0) {
      skip(m, SkipKind::Unwritable,
           QStringLiteral("its folder cannot be made there (%1)").arg(errnoText(err)));
      continue;
    }
    if (m.isFolder) continue;

    // A protected member: the password set, else the one asked for (once).
    zip_file_t* zf = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    QByteArray pw;
    if (m.encrypted) {
      zip_stat_index(d.za, p.index, 0, &st);
      if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
          !zip_encryption_method_supported(st.encryption_method, 0)) {
        skip(m, SkipKind::Locked, QStringLiteral("it is encrypted in a way that cannot be read"));
        continue;
      }
      if (!password && d.provider && !asked) {
        asked = true;
        password = d.provider();
      }
      if (!password) {
        skip(m, SkipKind::Locked,
             QStringLiteral("it is protected by a password, and none was given"));
        continue;
      }
      pw = storedText(*password, nullptr);
      zf = zip_fopen_index_encrypted(d.za, p.index, 0, pw.constData());
    } else {
      zf = zip_fopen_index(d.za, p.index, 0);
    }
    if (!zf) {
      zip_error_t* e = zip_get_error(d.za);
      const int code = zip_error_code_zip(e);
      if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
        skip(m, SkipKind::Locked, QStringLiteral("the password is wrong"));
      else
        skip(m, SkipKind::Damaged, QStringLiteral("it cannot be read (%1)").arg(libzipText(e)));
      zip_error_clear(d.za);
      continue;
    }

    // Written under a temporary name, renamed into place only when whole.
    QByteArray temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
      static std::atomic<unsigned> serial{0};
      temp = QByteArray(".quorvel-") + QByteArray::number(qint64(::getpid())) + '-' +
             QByteArray::number(serial++) + ".part";
      out.reset(::openat(dir.get(), temp.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (out.get() < 0 && errno != EEXIST) break;
    }
    if (out.get() < 0) {
      const int e = errno;
      zip_fclose(zf);
      skip(m, SkipKind::Unwritable, QStringLiteral("it cannot be written (%1)").arg(errnoText(e)));
      continue;
    }
    QByteArray partPath = folderName;
    for (size_t k = 0; k < folders; ++k) partPath += '/' + localFileName(parts[k]);
    const RemovedOnSignal partGuard(partPath + '/' + temp, TemporaryKind::File);

    prog.member = m.name;
    prog.fileDone = 0;
    prog.fileTotal = std::max<qint64>(0, m.size);
    report(true);
    const qint64 allBefore = prog.allDone;
    QString failure;
    SkipKind failKind = SkipKind::Damaged;
    qint64 written = 0;
    bool vouched = false;  // libzip's CRC complaint overruled by the authentication code
    for (;;) {
      const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        zip_error_t* e = zip_file_get_error(zf);
        const int code = zip_error_code_zip(e);
        const bool aes = m.encrypted && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                         isWinzipAes(st.encryption_method);
        // An AE-2 member stores no CRC (libzip checks it against 0 all the same); its
        // authentication code says whether the bytes are the writer's.
        if (aes && code == ZIP_ER_CRC && (st.valid & ZIP_STAT_CRC) && st.crc == 0 &&
            winzipAesAuthentic(d.za, p.index, st.encryption_method, pw)) {
          vouched = true;
          break;
        }
        // Traditional encryption lets one wrong password in 256 past its check byte;
        // what it decrypts to then fails here. AES checks the password when it opens.
        if (m.encrypted && !aes &&
            (code == ZIP_ER_CRC || code == ZIP_ER_COMPRESSED_DATA || code == ZIP_ER_ZLIB ||
             code == ZIP_ER_INCONS)) {
          failKind = SkipKind::Locked;
          failure = QStringLiteral("the password is wrong");
        } else {
          failure = QStringLiteral("its data is damaged (%1)").arg(libzipText(e));
        }
        break;
      }
      written += n;
      if (m.size >= 0 && written > m.size) {
        failure = QStringLiteral("it holds more than the %1 bytes it declares").arg(m.size);
        break;
      }
      if (!writeAll(out.get(), buffer.data(), size_t(n))) {
        failKind = SkipKind::Unwritable;
        failure = QStringLiteral("it cannot be written (%1)").arg(errnoText(errno));
        break;
      }
      prog.fileDone = written;
      prog.allDone = allBefore + written;
      report(false);
    }
    const int closed = zip_fclose(zf);
    if (failure.isEmpty() && closed != 0 && !vouched)
      failure = QStringLiteral("its data is damaged (%1)").arg(libzipCodeText(closed));
    if (failure.isEmpty() && m.size >= 0 && written != m.size)
      failure = QStringLiteral("it holds %1 of the %2 bytes it declares").arg(written).arg(m.size);
    if (failure.isEmpty() && m.mtime > 0) {
      const timespec times[2] = {{m.mtime, 0}, {m.mtime, 0}};
      ::futimens(out.get(), times);
    }
    if (failure.isEmpty() && ::close(out.release()) != 0) {
      failKind = SkipKind::Unwritable;
      failure = QStringLiteral("it cannot be written (%1)").arg(errnoText(errno));
    }
    const QByteArray finalName = localFileName(parts.back());
    if (failure.isEmpty() &&
        ::renameat(dir.get(), temp.constData(), dir.get(), finalName.constData()) != 0) {
      failKind = SkipKind::Unwritable;
      failure = QStringLiteral("it cannot take its name there (%1)").arg(errnoText(errno));
    }
    if (!failure.isEmpty()) {
      out.reset();
      ::unlinkat(dir.get(), temp.constData(), 0);
      prog.allDone = allBefore;
      skip(m, failKind, failure);
      continue;
    }
    prog.fileDone = prog.fileTotal;
    prog.allDone = allBefore + prog.fileTotal;
    report(true);
    QString where = d.folder;
    for (const QString& part : parts) where += QLatin1Char('/') + part;
    r.extracted.push_back({m.name, where, written});
  }
  return r;
}

bool Archive::addFolder(const QString& folder, QString* error, const QStringList& leaveOut) {
  Impl& d = *d_;
  if (!d.za || !d.creating) {
    if (error) *error = QStringLiteral("no archive is being created");
    return false;
  }
  struct stat own {};
  const QByteArray ownName = localFileName(d.path);
  const bool haveOwn = ::stat(ownName.constData(), &own) == 0;
  std::vector<ListedFile> files;
  QString why;
  listFolder(folder, QString(), d.preserve, haveOwn ? own.st_dev : dev_t(-1),
             haveOwn ? own.st_ino : ino_t(-1), files, &why, leaveOut);
  if (!why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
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
  return d_->addSource(memberName, QString(), bytes, bytes.size(), std::time(nullptr), error);
}

bool Archive::remove(const QString& memberName, QString* error) {
  Impl& d = *d_;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!d.za) return fail(QStringLiteral("no archive is open"));
  if (!d.forUpdate && !d.creating)
    return fail(QStringLiteral("%1 was opened to be read only").arg(d.archiveName()));
  const zip_int64_t n = zip_get_num_entries(d.za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* raw = zip_get_name(d.za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!raw || decodeFileText(std::string_view(raw)) != memberName) continue;
    if (zip_delete(d.za, zip_uint64_t(i)) != 0)
      return fail(QStringLiteral("%1: cannot remove %2 (%3)")
                      .arg(d.archiveName(), memberName, libzipText(zip_get_error(d.za))));
    d.changed = true;
    return true;
  }
  return fail(QStringLiteral("%1 has no member \"%2\"").arg(d.archiveName(), memberName));
}

bool Archive::close(QString* error) {
  Impl& d = *d_;
  if (!d.za) return true;
  if (!d.changed) {
    d.release();
    return true;
  }
  if (d.creating && zip_get_num_entries(d.za, 0) == 0) {
    const QString name = d.archiveName();
    d.release();
    if (error) *error = QStringLiteral("%1: an archive with no members is not written").arg(name);
    return false;
  }
  if (zip_close(d.za) != 0) {
    if (error)
      *error = QStringLiteral("%1 cannot be written (%2)")
                   .arg(shownPath(d.path), libzipText(zip_get_error(d.za)));
    d.release();  // discards, and libzip has removed its temporary file
    return false;
  }
  d.za = nullptr;
  const bool placed = d.workFile.isEmpty() || d.moveIntoPlace(error);
  d.release();
  return placed;
}

void Archive::discard() {
  d_->release();
}

}  // namespace quorvel::zip
