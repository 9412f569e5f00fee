// Extracting an archive: every declared size checked before the first byte is written,
// then each member through its own steps (its name and folders, its password, its bytes
// under a temporary name, its final name).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <vector>

#include "common/input_file.h"
#include "common/signal_cleanup.h"
#include "common/text_codec.h"
#include "platform/zip/winzip_aes.h"
#include "platform/zip/zip_archive.h"
#include "platform/zip/zip_internal.h"

namespace quorvel::zip {

namespace {

// Unpacks the open archive into a folder in two passes. The first goes through the members that
// match the mask and adds up their declared sizes; the second runs only if no limit was broken and
// takes the planned members one after another. Folders and files are reached through directory
// descriptors opened step by step from the root, so a link met on the way stops that member. The
// password, the progress counts and the copy buffer are shared by all members of one call. A
// member that fails is recorded and the run goes on with the next.
bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take less than it was given: of 65536 bytes with 40000 accepted, the loop comes
    // back for the remaining 25536.
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Opens (creating it when missing) the folder `part` inside `dir`, never through a link.
int openSubfolder(int dir, const QString& part, bool create, int* err) {
  const QByteArray name = localFileName(part);
  // EEXIST does not prove that a folder is there, as a file or a link may hold the name. The
  // openat below decides: O_DIRECTORY and O_NOFOLLOW make it fail on either.
  if (create && ::mkdirat(dir, name.constData(), 0755) != 0 && errno != EEXIST) {
    *err = errno;
    return -1;
  }
  const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *err = errno;
  return fd;
}

// A member chosen for extraction. It is opened by its index, so two members stored under one name
// stay distinct; the later one is then renamed over the earlier.
struct Planned {
  zip_uint64_t index;
  MemberInfo info;
};

// How copying a member's bytes out ended: an empty failure when every byte was read.
struct Copied {
  QString failure;
  // Holds for failures while reading; copy() and extractMember() change it where the password or
  // the file system is the cause.
  SkipKind failKind = SkipKind::Damaged;
  qint64 written = 0;
  bool vouched = false;  // libzip's CRC complaint overruled by the authentication code
};

// One call of extract(): the plan, the progress and the password, shared by the steps
// each member goes through.
class Extraction {
 public:
  Extraction(Archive::Impl& d, ExtractResult& r, int root, QByteArray folderName)
      : d(d), r(r), archive(d.archiveName()), root(root), folderName(std::move(folderName)) {
    // An empty password counts as none, which leaves the optional unset and lets openMember() turn
    // to the provider.
    if (!d.password.isEmpty()) password = d.password;
  }

  bool plan(const QString& mask);
  void run() {
    for (const Planned& p : members) extractMember(p);
  }

 private:
  void report(bool force);
  void skip(const MemberInfo& m, SkipKind kind, const QString& why);
  void extractMember(const Planned& p);
  zip_file_t* openMember(const Planned& p, zip_stat_t& st, QByteArray& pw);
  Copied copy(zip_file_t* zf, int out, const Planned& p, const zip_stat_t& st, const QByteArray& pw,
              qint64 allBefore);

  Archive::Impl& d;
  ExtractResult& r;
  const QString archive;
  // Borrowed from Archive::extract(), which keeps it open for the whole run and closes it.
  const int root;
  const QByteArray folderName;
  std::vector<Planned> members;
  Progress prog;
  int lastFile = -1, lastAll = -1;
  std::optional<QString> password;
  // Set before the provider is called, so a cancelled question is not put again: later protected
  // members are skipped.
  bool asked = false;
  std::vector<char> buffer = std::vector<char>(1 << 16);
};

// What the archive declares is checked whole before the first byte is written.
bool Extraction::plan(const QString& mask) {
  // Each size is held to 2 GB and the sum to 4 GB before the next is added, so the sum cannot
  // overflow. Three members of 1.5 GB pass one by one, but the third brings the total to 4.5 GB
  // and the plan is refused. A size of exactly 2 GB is allowed.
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
        return false;
      }
      // An undeclared size (-1) counts as 0 here, and likewise in the progress totals.
      total += std::max<qint64>(0, info.size);
      if (total > kMaxArchiveBytes) {
        r.error = QStringLiteral(
                      "%1: its members declare more than the 4 GB a package may hold in all; "
                      "nothing was extracted")
                      .arg(archive);
        return false;
      }
    }
    members.push_back({zip_uint64_t(i), std::move(info)});
  }
  prog.allTotal = total;
  return true;
}

void Extraction::report(bool force) {
  if (!d.progress) return;
  const int f = prog.filePercent(), a = prog.overallPercent();
  // A 2 GB member takes 32768 reads of 64 KB, while its percentage has only 101 values; without
  // this test the callback would run for each read.
  if (!force && f == lastFile && a == lastAll) return;
  lastFile = f;
  lastAll = a;
  d.progress(prog);
}

void Extraction::skip(const MemberInfo& m, SkipKind kind, const QString& why) {
  const QString line =
      QStringLiteral("%1: member \"%2\" not extracted: %3").arg(archive, m.name, why);
  r.skipped.push_back({m.name, kind, line});
  d.log(line);
  // A skipped member counts as done at its declared size, because plan() put that size in the
  // total; otherwise the overall figure would stop short of 100.
  if (!m.isFolder) prog.allDone += std::max<qint64>(0, m.size);
}

// A protected member: the password set, else the one asked for (once). Null when the
// member was skipped.
zip_file_t* Extraction::openMember(const Planned& p, zip_stat_t& st, QByteArray& pw) {
  const MemberInfo& m = p.info;
  zip_file_t* zf = nullptr;
  // Cleared for unprotected members too: copy() tests the valid bits of this structure, and they
  // must not be left undefined.
  zip_stat_init(&st);
  if (m.encrypted) {
    zip_stat_index(d.za, p.index, 0, &st);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
        !zip_encryption_method_supported(st.encryption_method, 0)) {
      skip(m, SkipKind::Locked, QStringLiteral("it is encrypted in a way that cannot be read"));
      return nullptr;
    }
    if (!password && d.provider && !asked) {
      asked = true;
      password = d.provider();
    }
    if (!password) {
      skip(m, SkipKind::Locked,
           QStringLiteral("it is protected by a password, and none was given"));
      return nullptr;
    }
    // Handed back to the caller because copy() may need the same bytes to check the authentication
    // code.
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
    // The error belongs to the archive handle, which the next members use as well, so it is
    // cleared once its text has been taken.
    zip_error_clear(d.za);
  }
  return zf;
}

Copied Extraction::copy(zip_file_t* zf, int out, const Planned& p, const zip_stat_t& st,
                        const QByteArray& pw, qint64 allBefore) {
  const MemberInfo& m = p.info;
  Copied c;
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
        // The loop ends as if the data had run out. The size check in extractMember() still
        // applies; only the error from zip_fclose is passed over.
        c.vouched = true;
        break;
      }
      // Traditional encryption lets one wrong password in 256 past its check byte;
      // what it decrypts to then fails here. AES checks the password when it opens.
      if (m.encrypted && !aes &&
          (code == ZIP_ER_CRC || code == ZIP_ER_COMPRESSED_DATA || code == ZIP_ER_ZLIB ||
           code == ZIP_ER_INCONS)) {
        c.failKind = SkipKind::Locked;
        c.failure = QStringLiteral("the password is wrong");
      } else {
        c.failure = QStringLiteral("its data is damaged (%1)").arg(libzipText(e));
      }
      break;
    }
    c.written += n;
    // Tested before the write, so nothing past the declared size reaches the disk from this read:
    // a member declaring 100 bytes that yields 300 at once fails with none written.
    if (m.size >= 0 && c.written > m.size) {
      c.failure = QStringLiteral("it holds more than the %1 bytes it declares").arg(m.size);
      break;
    }
    if (!writeAll(out, buffer.data(), size_t(n))) {
      c.failKind = SkipKind::Unwritable;
      c.failure = QStringLiteral("it cannot be written (%1)").arg(errnoText(errno));
      break;
    }
    prog.fileDone = c.written;
    prog.allDone = allBefore + c.written;
    report(false);
  }
  return c;
}

void Extraction::extractMember(const Planned& p) {
  const MemberInfo& m = p.info;
  // The name and link checks come first, before a folder is made or a password asked for.
  if (const QString why = unsafeNameReason(m.name); !why.isEmpty()) {
    skip(m, SkipKind::UnsafeName, why);
    return;
  }
  if (m.isLink) {
    skip(m, SkipKind::Link, QStringLiteral("it is a symbolic link"));
    return;
  }
  const std::vector<QString> parts = nameParts(m.name);
  // A name such as "./" leaves no parts. For a folder that means the root itself and there is
  // nothing to do; a file needs a last part to be called by.
  if (parts.empty()) {
    if (!m.isFolder) skip(m, SkipKind::UnsafeName, QStringLiteral("its name names no file"));
    return;
  }

  // The folders on the way, each opened without following a link.
  const size_t folders = m.isFolder ? parts.size() : parts.size() - 1;
  // A duplicate, because reset() closes the descriptor held before it at each step down, and the
  // root must stay open for the next member.
  Fd dir(::dup(root));
  int err = 0;
  for (size_t k = 0; k < folders && dir.get() >= 0; ++k)
    dir.reset(openSubfolder(dir.get(), parts[k], true, &err));
  if (dir.get() < 0) {
    skip(m, SkipKind::Unwritable,
         QStringLiteral("its folder cannot be made there (%1)").arg(errnoText(err)));
    return;
  }
  if (m.isFolder) return;

  zip_stat_t st;
  QByteArray pw;
  zip_file_t* zf = openMember(p, st, pw);
  if (!zf) return;

  // Written under a temporary name, renamed into place only when whole.
  QByteArray temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    // The counter gives each attempt in this process a new name, and the process id keeps other
    // running processes apart. If a leftover file has the name, O_EXCL fails with EEXIST and the
    // next number is tried.
    static std::atomic<unsigned> serial{0};
    temp = QByteArray(".quorvel-") + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(serial++) + ".part";
    out.reset(::openat(dir.get(), temp.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0 && errno != EEXIST) break;
  }
  if (out.get() < 0) {
    // Saved first, since zip_fclose may change errno.
    const int e = errno;
    zip_fclose(zf);
    skip(m, SkipKind::Unwritable, QStringLiteral("it cannot be written (%1)").arg(errnoText(e)));
    return;
  }
  // The guard gets a path built from the extraction folder, whereas the open, rename and unlink
  // here work relative to `dir`.
  QByteArray partPath = folderName;
  for (size_t k = 0; k < folders; ++k) partPath += '/' + localFileName(parts[k]);
  const RemovedOnSignal partGuard(partPath + '/' + temp, TemporaryKind::File);

  prog.member = m.name;
  prog.fileDone = 0;
  prog.fileTotal = std::max<qint64>(0, m.size);
  report(true);
  const qint64 allBefore = prog.allDone;
  Copied c = copy(zf, out.get(), p, st, pw, allBefore);
  const int closed = zip_fclose(zf);
  if (c.failure.isEmpty() && closed != 0 && !c.vouched)
    c.failure = QStringLiteral("its data is damaged (%1)").arg(libzipCodeText(closed));
  if (c.failure.isEmpty() && m.size >= 0 && c.written != m.size)
    c.failure =
        QStringLiteral("it holds %1 of the %2 bytes it declares").arg(c.written).arg(m.size);
  // Set while the descriptor is still open. The result is not looked at, so a file system that
  // refuses the time does not cost the member.
  if (c.failure.isEmpty() && m.mtime > 0) {
    const timespec times[2] = {{m.mtime, 0}, {m.mtime, 0}};
    ::futimens(out.get(), times);
  }
  // Closed by hand because some file systems report a failed write only now. release() gives the
  // descriptor up, so the destructor does not close it a second time.
  if (c.failure.isEmpty() && ::close(out.release()) != 0) {
    c.failKind = SkipKind::Unwritable;
    c.failure = QStringLiteral("it cannot be written (%1)").arg(errnoText(errno));
  }
  const QByteArray finalName = localFileName(parts.back());
  // Both names are in the same folder, so the rename is one step: it replaces an existing file,
  // and a link of that name is itself replaced, not followed.
  if (c.failure.isEmpty() &&
      ::renameat(dir.get(), temp.constData(), dir.get(), finalName.constData()) != 0) {
    c.failKind = SkipKind::Unwritable;
    c.failure = QStringLiteral("it cannot take its name there (%1)").arg(errnoText(errno));
  }
  if (!c.failure.isEmpty()) {
    out.reset();
    ::unlinkat(dir.get(), temp.constData(), 0);
    // Takes back the bytes copied so far, as skip() adds the full size. With 100 done before and a
    // 50-byte member failing after 30, the count goes from 130 to 100, then to 150.
    prog.allDone = allBefore;
    skip(m, c.failKind, c.failure);
    return;
  }
  prog.fileDone = prog.fileTotal;
  // For a member of undeclared size fileTotal is 0, so this drops the bytes counted during the
  // copy, which the overall total never included.
  prog.allDone = allBefore + prog.fileTotal;
  report(true);
  QString where = d.folder;
  // Joined from the parts, so a member stored as "a\b.txt" is reported under a/b.txt.
  for (const QString& part : parts) where += QLatin1Char('/') + part;
  r.extracted.push_back({m.name, where, c.written});
}

}  // namespace

ExtractResult Archive::extract(const QString& mask) {
  Impl& d = *d_;
  ExtractResult r;
  if (!d.za || d.creating) {
    r.error = QStringLiteral("no archive is open to extract from");
    return r;
  }
  const QString archive = d.archiveName();
  const QByteArray folderName = localFileName(d.folder);
  // The extraction folder may itself be reached through a link, as O_NOFOLLOW is left out here;
  // below it links are refused.
  Fd root(d.folder.isEmpty() ? -1
                             : ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) {
    r.error = d.folder.isEmpty() ? QStringLiteral("%1: no extraction folder is set").arg(archive)
                                 : QStringLiteral("%1: cannot extract into %2: %3")
                                       .arg(archive, shownPath(d.folder), errnoText(errno));
    return r;
  }
  Extraction x(d, r, root.get(), folderName);
  if (!x.plan(mask)) return r;
  // Set before the members are run: from here on failures go to `skipped`, and a mask that matches
  // nothing still gives a successful, empty result.
  r.ok = true;
  x.run();
  return r;
}

}  // namespace quorvel::zip
