#pragma once
// The ZIP component: one archive at a time, opened to be read (listed, extracted by mask,
// a member removed) or created (every file of a folder added, optionally with a
// password). Song packages are such archives.
//
// Extraction trusts nothing in the archive: every member name is checked part by part,
// and a name that could lead outside the extraction folder, or a member that is a
// symbolic link, is refused and logged while the rest is extracted. Each member is
// written under a temporary name and renamed into place once complete, so a failure
// never leaves half a file. A member declaring more than kMaxMemberBytes, or an archive
// declaring more than kMaxArchiveBytes in all, is refused before anything is written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::zip {

inline constexpr qint64 kMaxMemberBytes = qint64(2) << 30;   // 2 GB
inline constexpr qint64 kMaxArchiveBytes = qint64(4) << 30;  // 4 GB

struct MemberInfo {
  QString name;      // as stored: UTF-8 when valid, else Windows-1252
  qint64 size = -1;  // uncompressed, as declared; -1 when the archive does not say
  qint64 compressedSize = -1;
  std::time_t mtime = 0;
  bool encrypted = false;
  bool isFolder = false;  // a name ending in '/' or '\'
  bool isLink = false;    // a symbolic link stored by a Unix zip tool
};

// Real byte counts of the work in progress: the member being read or written, and all
// of the extraction or of the archive being written.
struct Progress {
  QString member;
  qint64 fileDone = 0, fileTotal = 0;
  qint64 allDone = 0, allTotal = 0;
  int filePercent() const { return percent(fileDone, fileTotal); }
  int overallPercent() const { return percent(allDone, allTotal); }
  static int percent(qint64 done, qint64 total) {
    if (total <= 0) return 100;
    return int(std::min<qint64>(100, done * 100 / total));
  }
};
// Called on the caller's thread whenever one of the two percentages changes, and at the
// start and end of each member.
using ProgressFn = std::function<void(const Progress&)>;

// Asked at most once per extraction, when the first protected member is met and no
// password was set. nullopt: the person cancelled.
using PasswordFn = std::function<std::optional<QString>()>;

// Where messages about refused members go (default: standard error, "quorvel: ...").
using LogFn = std::function<void(const QString&)>;

enum class SkipKind {
  UnsafeName,  // "..", an absolute path or a drive letter
  Link,        // a symbolic link
  Locked,      // protected by a password that was not given or is wrong
  Damaged,     // its data cannot be read back (bad CRC, broken compression, short)
  Unwritable,  // the file system refused it (a folder in the way, a full disk)
};

struct SkippedMember {
  QString name;
  SkipKind kind;
  QString reason;  // one sentence naming the member
};

struct ExtractedMember {
  QString name;  // as stored
  QString path;  // where it was written
  qint64 size = 0;
};

struct ExtractResult {
  // False: nothing was extracted (no archive open, a folder that cannot be used, the
  // size limits); `error` says why.
  bool ok = false;
  QString error;
  std::vector<ExtractedMember> extracted;
  std::vector<SkippedMember> skipped;
};

// Why writing a member of this name could reach outside the extraction folder: a ".."
// part, a leading '/' or '\', a drive letter ("C:"). Empty when the name is safe.
QString unsafeNameReason(const QString& name);
// The parts of a member name, split at '/' and '\', empty and "." parts left out.
std::vector<QString> nameParts(const QString& name);
// Wildcard match without regard to case: '*' any run, '?' one character; "*.*" and "*"
// match every name, as on the system the packages come from.
bool matchesMask(const QString& name, const QString& mask);

class Archive {
 public:
  Archive();
  ~Archive();  // an archive still open is closed without writing pending changes
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Opens an existing archive. `forUpdate` allows remove(); otherwise it is read-only.
  bool open(const QString& path, QString* error, bool forUpdate = false);
  // Starts a new archive at `path`. Nothing is written until close(), which replaces an
  // existing file of that name only with the complete archive.
  bool create(const QString& path, QString* error);
  bool isOpen() const;
  QString path() const;

  void setExtractionFolder(const QString& folder);
  // Members added afterwards are encrypted with it (traditional PKWARE, readable by every
  // ZIP tool); protected members are read with it. Empty: no password.
  void setPassword(const QString& password);
  void setPasswordProvider(PasswordFn provider);
  // Off (the default): members are added under their file names alone, at the top level.
  void setPreservePaths(bool preserve);
  void setProgress(ProgressFn progress);
  void setLog(LogFn log);

  std::vector<MemberInfo> members() const;
  // Extracts the members matching `mask` into the extraction folder (which must exist),
  // creating the folders named inside the archive.
  ExtractResult extract(const QString& mask = QStringLiteral("*.*"));

  // Adds every file of `folder` (with preserve-paths on, of its subfolders too, under
  // their relative paths, but for the subfolders of `folder` named in `leaveOut`, matched
  // without regard to case), in name order. The archive's own file is left out.
  bool addFolder(const QString& folder, QString* error, const QStringList& leaveOut = {});
  bool addFile(const QString& file, const QString& memberName, QString* error);
  bool addBytes(const QString& memberName, const QByteArray& bytes, QString* error);
  bool remove(const QString& memberName, QString* error);

  // Writes the pending changes (with progress) and releases the archive. On failure the
  // archive is released all the same and the file at path() is as it was.
  bool close(QString* error);
  void discard();

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace quorvel::zip
