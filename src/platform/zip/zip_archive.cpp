/*
 * Opens, lists, edits and closes a ZIP archive through libzip, and converts names between text and
 * stored bytes. The state lives in Impl, where a non-null `za` means an archive is open. open()
 * sets the handle, path and mode together; remove() marks a member as deleted in libzip and sets
 * `changed`; close() writes when that is set and otherwise just releases. discard() and the
 * destructor release without writing.
 */
#include "platform/zip/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/input_file.h"
#include "common/text_codec.h"
#include "platform/zip/zip_internal.h"

namespace quorvel::zip {

namespace {

bool isAscii(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QString errnoText(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

QString libzipText(zip_error_t* e) {
  return QStringLiteral("libzip: %1").arg(QString::fromUtf8(zip_error_strerror(e)));
}

QString libzipCodeText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  // The message belongs to the error object, so it is copied into a QString before
  // zip_error_fini() frees it.
  QString t = libzipText(&e);
  zip_error_fini(&e);
  return t;
}

QString shownPath(const QString& path) {
  return decodeFileText(localFileName(path));
}

QString shownFileName(const QString& path) {
  const QString p = shownPath(path);
  // Either separator may come last, so "a/b\c.mp3" gives "c.mp3". With neither, both searches give
  // -1 and the whole path is the name.
  const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
  return cut >= 0 ? p.mid(cut + 1) : p;
}

// Chooses the bytes for a text and the libzip flag that goes with them; `flags` may be null. The
// cases run from plain ASCII through bytes that are not UTF-8 and CP1252 to flagged UTF-8, and the
// first that fits is taken.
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
  // CP1252 is used only if it loses nothing and cannot be mistaken for UTF-8. "é" becomes the
  // single byte E9, which is not valid UTF-8, and is stored so; "Ã©" becomes C3 A9, which would
  // read as "é", so it goes on to UTF-8.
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

MemberInfo Archive::Impl::memberAt(zip_uint64_t index) const {
  MemberInfo m;
  // Raw bytes, so libzip does no conversion and the name is decoded here, the same way remove()
  // does it for its comparison.
  if (const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW))
    m.name = decodeFileText(std::string_view(raw));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) == 0) {
    // libzip's sizes are unsigned; without the cap a huge value would turn negative in qint64.
    if (st.valid & ZIP_STAT_SIZE) m.size = qint64(std::min<zip_uint64_t>(st.size, LLONG_MAX));
    if (st.valid & ZIP_STAT_COMP_SIZE)
      m.compressedSize = qint64(std::min<zip_uint64_t>(st.comp_size, LLONG_MAX));
    if (st.valid & ZIP_STAT_MTIME) m.mtime = st.mtime;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) m.encrypted = st.encryption_method != ZIP_EM_NONE;
  }
  // back() needs a non-empty name, hence the first test.
  m.isFolder = !m.name.isEmpty() &&
               (m.name.back() == QLatin1Char('/') || m.name.back() == QLatin1Char('\\'));
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  // Unix systems keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal 120777,
  // whose type bits 120000 mean a symbolic link.
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX)
    m.isLink = ((attr >> 16) & S_IFMT) == S_IFLNK;
  return m;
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
  // An empty function brings the default back, so there is a callable log after this.
  d_->log = log ? std::move(log) : LogFn(defaultLog);
}

bool Archive::open(const QString& path, QString* error, bool forUpdate) {
  // Comes before any check, so a failed open still closes the archive that was open before.
  d_->release();
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // A FIFO or a device would hold the open up, or never end.
  if (const QString why = inputFileProblem(path); !why.isEmpty()) return fail(why);
  const QByteArray name = localFileName(path);
  int code = 0;
  // Without ZIP_CREATE a missing file is an error rather than a new archive.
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

std::vector<MemberInfo> Archive::members() const {
  std::vector<MemberInfo> out;
  if (!d_->za) return out;
  // Deleted entries still count and keep their index until the archive is closed, so the loop has
  // to step over them.
  const zip_int64_t n = zip_get_num_entries(d_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (!zip_get_name(d_->za, zip_uint64_t(i), ZIP_FL_ENC_RAW)) continue;  // removed
    out.push_back(d_->memberAt(zip_uint64_t(i)));
  }
  return out;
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
    // Compares decoded names, the form members() reports. The first match is removed and the
    // search ends, so a second member of the same name needs another call.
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
  // libzip writes no file for an archive without entries, so this is reported before zip_close()
  // is tried.
  if (d.creating && zip_get_num_entries(d.za, 0) == 0) {
    const QString name = d.archiveName();
    d.release();
    if (error) *error = QStringLiteral("%1: an archive with no members is not written").arg(name);
    return false;
  }
  // On failure the handle stays valid, which is why the error can still be read from it before
  // release().
  if (zip_close(d.za) != 0) {
    if (error)
      *error = QStringLiteral("%1 cannot be written (%2)")
                   .arg(shownPath(d.path), libzipText(zip_get_error(d.za)));
    d.release();  // discards, and libzip has removed its temporary file
    return false;
  }
  // A successful zip_close() has freed the handle; clearing it keeps release() from using it
  // again.
  d.za = nullptr;
  // With a work file set, the archive was written under that name and counts as closed well only
  // once it has been moved into place.
  const bool placed = d.workFile.isEmpty() || d.moveIntoPlace(error);
  d.release();
  return placed;
}

void Archive::discard() {
  d_->release();
}

}  // namespace quorvel::zip
