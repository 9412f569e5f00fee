#pragma once
// What the halves of the ZIP component share: the archive's private state and the few
// helpers that name files and libzip errors the same way in reading and writing. Not
// part of the component's interface.
#include <unistd.h>
#include <zip.h>

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>

#include "common/signal_cleanup.h"
#include "platform/zip/zip_archive.h"

namespace quorvel::zip {

QString errnoText(int err);
QString libzipText(zip_error_t* e);
QString libzipCodeText(int code);
// The name as a person reads it: its bytes as file text.
QString shownPath(const QString& path);
QString shownFileName(const QString& path);
// The bytes a name or password is stored as. Windows-1252 where it carries the text
// whole (what the packages' home system reads), else UTF-8 flagged as such. A file name
// that is not UTF-8 on disk keeps its own bytes.
QByteArray storedText(const QString& text, zip_flags_t* flags);
void defaultLog(const QString& line);

// A file descriptor closed when it goes.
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

}  // namespace quorvel::zip
