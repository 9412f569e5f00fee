#include "package/package_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "common/input_file.h"
#include "package/package_files.h"

namespace quorvel::package {

bool isNotATrack(const QString& memberName) {
  const QString last3 = memberName.right(3);
  return last3 == QLatin1String("txt") || last3 == QLatin1String("LRC");
}

QStringList orderTracks(QStringList names) {
  names.erase(std::remove_if(names.begin(), names.end(), isNotATrack), names.end());
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  names.removeDuplicates();
  if (names.size() > kMaxTracks) names.resize(kMaxTracks);
  return names;
}

PackageTracks Decrypt(const QString& packagePath, const QString& folder,
                      const DecryptOptions& options) {
  PackageTracks t;
  t.folder = folder;
  // A work folder removed while the player runs is made again; one that is a link is
  // refused by the emptying.
  ::mkdir(localFileName(folder).constData(), 0755);
  if (!emptyFolder(folder, &t.error)) return t;

  zip::Archive archive;
  if (!archive.open(packagePath, &t.error)) return t;
  archive.setExtractionFolder(folder);
  archive.setPasswordProvider(options.password);
  archive.setProgress(options.progress);
  archive.setLog(options.log);
  zip::ExtractResult r = archive.extract(QStringLiteral("*.*"));
  archive.close(nullptr);
  if (!r.ok) {
    t.error = r.error;
    return t;
  }
  t.extracted = true;

  // The folder as it now stands, and the members at its top level that could not be
  // decoded: such a member still takes its track's place, as any file the audio layer
  // cannot play does.
  std::vector<QString> names = filesIn(folder);
  QStringList all(names.begin(), names.end());
  for (const zip::SkippedMember& s : r.skipped) {
    if (s.kind != zip::SkipKind::Locked && s.kind != zip::SkipKind::Damaged) continue;
    const std::vector<QString> parts = zip::nameParts(s.name);
    if (parts.size() == 1 && !s.name.startsWith(QLatin1Char('.'))) all.push_back(parts.front());
  }
  t.skipped = std::move(r.skipped);
  t.names = orderTracks(all);
  for (const QString& n : t.names) t.paths.push_back(folder + QLatin1Char('/') + n);
  t.lrcPath = fileNoCase(folder, QStringLiteral("LIRICA.LRC"));
  if (t.threeTrackRule()) t.syltSource = fileNoCase(folder, QStringLiteral("ZZZZ.MP3"));
  return t;
}

float trackVolume(double slider) {
  const double b = std::clamp(std::nearbyint(127.0 - slider), 0.0, 126.0);
  return float(b / 127.0);
}

}  // namespace quorvel::package
