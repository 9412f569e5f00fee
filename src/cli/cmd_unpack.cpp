// quorvel-cli unpack PACKAGE -o FOLDER: a song package's members extracted the way the
// player extracts them, refusing any member that would land outside FOLDER.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/member_log.h"
#include "common/input_file.h"
#include "common/text_codec.h"
#include "platform/zip/zip_archive.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "unpack";

// Makes `folder` and the folders above it that are missing.
bool makeFolder(const QString& folder, QString* error) {
  const QByteArray bytes = localFileName(folder);
  // Cuts the path before each slash and at its end: "a/b/c" is tried as "a", "a/b" and "a/b/c", so
  // a parent exists before its child is made. Starting at 1 keeps the leading slash of an absolute
  // path from giving an empty name.
  for (qsizetype i = 1; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '/') continue;
    const QByteArray part = bytes.left(i);
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (::stat(part.constData(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      *error = QStringLiteral("%1 is not a folder").arg(decodeFileText(part));
      return false;
    }
    // EEXIST is no failure, since something else may have made the folder after the stat above.
    if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
      *error = QStringLiteral("cannot make the folder %1: %2")
                   .arg(decodeFileText(part), QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
  }
  return true;
}

}  // namespace

int cmdUnpack(const QStringList& args, CliIo& io) {
  QString package, out, password;
  const std::map<QString, OptionTarget> options = {
      {QStringLiteral("-o"), &out},
      {QStringLiteral("--output"), &out},
      {QStringLiteral("--password"), &password},
  };
  if (const int code = splitArguments(io, kCmd, args, options, "PACKAGE", package)) return code;
  if (out.isEmpty()) return usageError(io, kCmd, QStringLiteral("no folder given (-o FOLDER)"));
  if (const QString why = unreadableReason(package); !why.isEmpty()) return failure(io, kCmd, why);

  QString error;
  zip::Archive archive;
  // The package is opened before the folder is made, so one that cannot be opened leaves no new
  // folder behind.
  if (!archive.open(package, &error)) return failure(io, kCmd, error);
  if (!makeFolder(out, &error)) return failure(io, kCmd, error);
  archive.setExtractionFolder(out);
  archive.setPassword(password);
  MemberLog log(io, kCmd);
  archive.setLog(log.sink());
  const zip::ExtractResult r = archive.extract(QStringLiteral("*.*"));
  archive.close(nullptr);
  // Writes the count of unshown members ahead of the failure messages below.
  log.finish();
  if (!r.ok) return failure(io, kCmd, r.error);
  // The members that were extracted are listed on standard output even when others were skipped
  // and the command ends with exit code 1.
  for (const zip::ExtractedMember& m : r.extracted) io.out << m.path << '\n';
  if (r.skipped.empty()) return 0;
  bool locked = false;
  for (const zip::SkippedMember& s : r.skipped) locked |= s.kind == zip::SkipKind::Locked;
  // The hint appears only if a member was locked and no password was given; with a wrong password
  // the message has just the count.
  return failure(
      io, kCmd,
      QStringLiteral("%1 of the package's members were not extracted%2")
          .arg(r.skipped.size())
          .arg(locked && password.isEmpty() ? QStringLiteral(" (give the password with --password)")
                                            : QString()));
}

}  // namespace quorvel::cli
