// Package reader over arbitrary bytes as a package file: whatever the archive holds,
// nothing is written outside the work folder, nothing but its members is left in it
// (no half-written one), at most three tracks are set up, each inside it, and its lyrics
// stay within the timeline's bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "common/input_file.h"
#include "lyrics/timed_text.h"
#include "package/package_reader.h"
#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The work folder lies a few levels down, so that names climbing out of it would
  // still land where this target looks.
  static const fs::path root = [] {
    char name[] = "/tmp/fuzz_package.XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return fs::path(name);
  }();
  static const fs::path home = root / "a" / "b" / "c";
  static const fs::path tmpk = home / "TMPK";
  static const fs::path song = home / "song.KPX";
  fs::create_directories(tmpk);
  if (FILE* f = std::fopen(song.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  quorvel::package::DecryptOptions options;
  options.log = [](const QString&) {};
  options.password = [] { return std::optional<QString>(QStringLiteral("kpx")); };
  const quorvel::package::PackageTracks t = quorvel::package::Decrypt(
      QString::fromStdString(song.string()), QString::fromStdString(tmpk.string()), options);

  if (t.names.size() > quorvel::package::kMaxTracks || t.names.size() != t.paths.size())
    __builtin_trap();
  // The package's lyrics, as the player reads them.
  if (const auto lrc = quorvel::Chargement_Paroles(t.lrcPath)) {
    quorvel::LyricTimeline tl;
    quorvel::Show_Lyrics(quorvel::trimSpaces(*lrc), tl);
    if (tl.Units.size() > size_t(quorvel::kMaxTimedUnits) + 1) __builtin_trap();
  }
  const QString inside = QString::fromStdString(tmpk.string()) + QLatin1Char('/');
  for (const QString& p : t.paths)
    if (!p.startsWith(inside) || p.mid(inside.size()).contains(QLatin1Char('/'))) __builtin_trap();
  // Every entry of the work folder is a member or a folder on a member's way.
  std::set<std::string> named;
  quorvel::zip::Archive archive;
  if (archive.open(QString::fromStdString(song.string()), nullptr)) {
    for (const quorvel::zip::MemberInfo& m : archive.members()) {
      std::string path;
      for (const QString& part : quorvel::zip::nameParts(m.name)) {
        path += (path.empty() ? "" : "/") + std::string(quorvel::localFileName(part).constData());
        named.insert(path);
      }
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path& p = e.path();
    const bool expected = p == root / "a" || p == root / "a" / "b" || p == home || p == song ||
                          p == tmpk || p.string().rfind(tmpk.string() + "/", 0) == 0;
    if (!expected) __builtin_trap();  // written outside the work folder
    if (p.string().rfind(tmpk.string() + "/", 0) == 0 &&
        !named.count(p.lexically_relative(tmpk).string()))
      __builtin_trap();  // not a member: a half-written one left behind
    if (fs::is_symlink(e.symlink_status())) __builtin_trap();
  }
  return 0;
}
