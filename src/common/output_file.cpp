/*
 * Writes to a temporary file beside the target and renames it over the target only in commit, or
 * writes straight to standard output when the target is "-". open settles which path will be
 * replaced and creates the temporary file; write and seek then remember the first errno they meet.
 * commit refuses while one is remembered, and keepFirst clears it by cutting the file back to a
 * good length. A failed commit and the destructor of an uncommitted object both end in discard.
 */
#include "common/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

#include "common/input_file.h"
#include "common/signal_cleanup.h"

namespace quorvel {
namespace {

QString why(int err) {
  return QString::fromLocal8Bit(strerror(err));
}

// A bare name such as "a.mid" gives "." and "/a.mid" gives "/", not an empty string, so the
// temporary file lands in the target's own folder in both cases.
QByteArray folderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
  return path.mid(path.lastIndexOf('/') + 1);
}

const char* kindOf(mode_t mode) {
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

OutputFile::OutputFile(QString target, LinkAtTarget links)
    : target_(std::move(target)), links_(links) {}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

QString OutputFile::shownName() const {
  return isStandardOutput() ? QStringLiteral("standard output") : target_;
}

bool OutputFile::isStandardOutput() const {
  return target_ == QLatin1String("-");
}

bool OutputFile::canSeek() const {
  return fd_ >= 0 && seekable_;
}

qint64 OutputFile::pos() const {
  return pos_;
}

QString OutputFile::temporaryPath() const {
  return fileNameFromLocal(temp_);
}

QString OutputFile::finalPath() const {
  return fileNameFromLocal(final_);
}

bool OutputFile::open(QString* error) {
  auto fail = [&](const QString& reason) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(shownName(), reason);
    return false;
  };
  if (fd_ >= 0 || committed_) return fail(QStringLiteral("already opened"));
  if (isStandardOutput()) {
    fd_ = STDOUT_FILENO;
    struct stat st {};
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fstat(fd_, &st) != 0) return fail(why(errno));
    base_ = lseek(fd_, 0, SEEK_CUR);
    // Appending output ignores seeks, so only a plain redirection to a file can be patched.
    seekable_ = S_ISREG(st.st_mode) && base_ >= 0 && !(flags & O_APPEND);
    if (!seekable_) base_ = 0;
    return true;
  }
  if (target_.isEmpty()) return fail(QStringLiteral("no file name"));

  // Follow links by hand: a dangling one names the file to create.
  QByteArray path = localFileName(target_);
  // A link replaces path and goes round again; a regular file or a missing name ends the loop. A
  // missing folder also gives ENOENT here and fails later, when the temporary file cannot be
  // created.
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) {
      if (errno != ENOENT) return fail(why(errno));
      keepMode_ = false;
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links_ == LinkAtTarget::Refuse)
        return fail(QStringLiteral("it is a symbolic link; it is left alone"));
      // Forty links are followed and the next one fails, so links that point at each other cannot
      // loop for ever.
      if (hops >= 40) return fail(why(ELOOP));
      // Some file systems, such as /proc, report a link size of 0; PATH_MAX is used then.
      QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
      const ssize_t n = readlink(path.constData(), link.data(), size_t(link.size()));
      if (n < 0) return fail(why(errno));
      link.truncate(n);
      // A relative link counts from the folder that holds the link: /a/x pointing to b/y becomes
      // /a/b/y.
      path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(st.st_mode))
      return fail(QStringLiteral("it is %1, not a regular file; it is left alone")
                      .arg(QLatin1String(kindOf(st.st_mode))));
    keepMode_ = true;
    mode_ = st.st_mode & 07777;
    break;
  }
  final_ = path;

  // A new file is created 0666 less the umask, like any other program's output.
  const QByteArray stem = folderOf(path) + "/.quorvel-" + nameOf(path).left(180) + '-';
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    QByteArray candidate = stem;
    for (int i = 0; i < 8; ++i)
      candidate += kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))];
    // Known to the signal handler before it exists: a signal right after the file appears
    // must not leave it behind.
    RemovedOnSignal guard(candidate, TemporaryKind::File);
    const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = candidate;
      guard_ = std::move(guard);
      seekable_ = true;
      return true;
    }
    // Saved first, as unregistering may change errno. Only a name already taken is worth another
    // try.
    const int err = errno;
    guard.release();
    if (err != EEXIST) return fail(why(err));
  }
  return fail(why(EEXIST));
}

bool OutputFile::write(const void* data, qint64 size, QString* error) {
  auto fail = [&](int err) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(shownName(), why(err));
    if (!firstError_) firstError_ = err;
    return false;
  };
  if (fd_ < 0) return fail(EBADF);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // One call may take fewer bytes than asked, so the loop goes on from where it stopped. On
    // failure pos_ still counts the bytes that got out.
    const ssize_t n = ::write(fd_, p, size_t(std::min<qint64>(size, qint64(1) << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    size -= n;
    pos_ += n;
  }
  return true;
}

bool OutputFile::seek(qint64 pos, QString* error) {
  auto fail = [&](int err) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(shownName(), why(err));
    if (!firstError_) firstError_ = err;
    return false;
  };
  if (fd_ < 0) return fail(EBADF);
  if (!seekable_) return fail(ESPIPE);
  if (pos < 0) return fail(EINVAL);
  // With base_ at 100, seek(4) goes to byte 104 of the redirected file; for a temporary file base_
  // is 0.
  if (lseek(fd_, base_ + pos, SEEK_SET) < 0) return fail(errno);
  pos_ = pos;
  return true;
}

bool OutputFile::commit(QString* error) {
  auto fail = [&](int err) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(shownName(), why(err));
    discard();
    return false;
  };
  if (committed_) return true;
  if (fd_ < 0) return fail(EBADF);
  if (firstError_) return fail(firstError_);  // never rename a file with a hole in it
  if (isStandardOutput()) {
    // A pipe or a terminal cannot be synced; a file behind the redirection can.
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
      return fail(errno);
    fd_ = -1;
    committed_ = true;
    return true;
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fsync(fd_) != 0) return fail(errno);
  if (keepMode_) {
    struct stat st {};
    // Read again, since owner or mode may have changed since open; if the file has gone, the mode
    // seen at open is used.
    if (stat(final_.constData(), &st) == 0) {
      // Owner first (only root may, and it clears set-id bits), then the mode.
      (void)!fchown(fd_, st.st_uid, st.st_gid);
      mode_ = st.st_mode & 07777;
    }
    if (fchmod(fd_, mode_t(mode_)) != 0) return fail(errno);
  }
  const int fd = fd_;
  // Cleared before the close, so that discard after a failed close does not close the same number
  // again, which another thread may have been given by then.
  fd_ = -1;
  if (::close(fd) != 0) return fail(errno);
  if (rename(temp_.constData(), final_.constData()) != 0) return fail(errno);
  guard_.release();
  temp_.clear();
  committed_ = true;
  // The rename is only durable once the folder is; a failure here loses nothing.
  const int dir = ::open(folderOf(final_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

// Say 960 bytes went out whole and the next block failed at 1000: keepFirst(960) drops the 40
// stray bytes, and clearing firstError_ lets commit pass. A size past the end would pad the file
// with zeros. If the cut itself fails, the earlier error stays and commit still refuses.
bool OutputFile::keepFirst(qint64 size, QString* error) {
  auto fail = [&](int err) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(shownName(), why(err));
    return false;
  };
  if (fd_ < 0 || isStandardOutput()) return fail(EBADF);
  if (size < 0) return fail(EINVAL);
  if (ftruncate(fd_, base_ + size) != 0 || lseek(fd_, base_ + size, SEEK_SET) < 0)
    return fail(errno);
  pos_ = size;
  firstError_ = 0;
  return true;
}

void OutputFile::discard() {
  if (isStandardOutput()) {
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Deleted while still registered, so a signal before the release can remove it too. After a
  // successful commit temp_ is empty and nothing is deleted.
  if (!temp_.isEmpty()) unlink(temp_.constData());
  guard_.release();
  temp_.clear();
}

bool writeFileAtomically(const QString& target, const QByteArray& bytes, QString* error,
                         LinkAtTarget links) {
  OutputFile f(target, links);
  return f.open(error) && f.write(bytes.constData(), bytes.size(), error) && f.commit(error);
}

void installTemporaryFileCleanup() {
  installSignalCleanup();
}

}  // namespace quorvel
