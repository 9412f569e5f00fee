/*
 * Stages a song and its lyrics in a folder, and packs a folder into a zip archive. lrcFirstItem
 * decides whether a MIDI song's lyrics are staged too. addFactsUnderPackageName may queue one more
 * member in the PackageBuild, which buildPackage reads, so it has to run before the build and
 * after the output path is set.
 */
#include "package/package_builder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/input_file.h"
#include "common/output_file.h"
#include "common/text_codec.h"

namespace quorvel::package {

namespace {

QString shown(const QString& path) {
  return decodeFileText(localFileName(path));
}

bool copyFile(const QString& from, const QString& to, QString* error) {
  const QByteArray name = localFileName(from);
  const int fd = openRegularDescriptor(name.constData());
  if (fd < 0) {
    if (error)
      *error = QStringLiteral("%1 cannot be read: %2")
                   .arg(shown(from), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  OutputFile out(to);
  bool ok = out.open(error);
  std::vector<char> buf(1 << 16);
  // The loop ends at end of file or on the first failure; either way the descriptor is closed
  // below, and commit is reached only when everything read was written. An interrupted read is
  // simply repeated.
  while (ok) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error)
        *error = QStringLiteral("%1 cannot be read: %2")
                     .arg(shown(from), QString::fromLocal8Bit(std::strerror(errno)));
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      ok = out.write(buf.data(), n, error);
    }
  }
  ::close(fd);
  return ok && out.commit(error);
}

}  // namespace

void addFactsUnderPackageName(PackageBuild& build, const PackageFacts& facts) {
  const QString name = factsFileName(build.output);
  // A difference in case alone does not count: with title Song and a facts name of song.txt
  // nothing is added.
  if (name.compare(facts.Title + QStringLiteral(".txt"), Qt::CaseInsensitive) != 0)
    build.extraMembers.push_back({name, factsFileBytes(facts)});
}

bool buildPackage(const PackageBuild& b, QString* error) {
  zip::Archive archive;
  archive.setPassword(b.password);
  archive.setPreservePaths(b.preservePaths);
  archive.setProgress(b.progress);
  if (!archive.create(b.output, error)) return false;
  if (!archive.addFolder(b.folder, error, b.leaveOut)) return false;
  for (const auto& [name, bytes] : b.extraMembers)
    if (!archive.addBytes(name, bytes, error)) return false;
  if (archive.members().empty() && b.extraMembers.empty()) {
    if (error) *error = QStringLiteral("%1 holds no file to put in a package").arg(shown(b.folder));
    return false;
  }
  return archive.close(error);
}

QString lrcFirstItem(const QString& lrcPath) {
  const std::optional<QByteArray> bytes = readRegularFile(lrcPath, kMaxTextFileBytes);
  if (!bytes) return {};
  const QString text = decodeFileText(*bytes);
  qsizetype end = 0;
  while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
    ++end;
  const QString line = text.left(end).trimmed();
  // Inside quotes a comma belongs to the item: "Ciao, mondo",12 gives Ciao, mondo. A missing
  // closing quote gives the rest of the line.
  if (line.startsWith(QLatin1Char('"'))) {
    const qsizetype end = line.indexOf(QLatin1Char('"'), 1);
    return end < 0 ? line.mid(1) : line.mid(1, end - 1);
  }
  // Without a comma indexOf gives -1, and left then returns the whole line.
  return line.left(line.indexOf(QLatin1Char(','))).trimmed();
}

bool stageSourceSong(const QString& songPath, const QString& folder, const QString& syncroLrc,
                     QString* error) {
  const bool midi = songKind(songPath) == SongKind::Midi;
  const QString target =
      folder + (midi ? QStringLiteral("/ZZZZ.MID") : QStringLiteral("/ZZZZ.MP3"));
  if (!copyFile(songPath, target, error)) return false;
  // An LRC that cannot be read, or whose first line yields an empty item, is left out and staging
  // still succeeds.
  if (midi && !lrcFirstItem(syncroLrc).isEmpty())
    return copyFile(syncroLrc, folder + QStringLiteral("/LIRICA.LRC"), error);
  return true;
}

}  // namespace quorvel::package
