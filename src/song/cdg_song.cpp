/*
 * Pairs CD+G graphics with their audio, whether the two lie side by side on disk or inside a ZIP.
 * A lookup starts from the path's extension: loose files are matched by base name, while an
 * archive goes through member choice, unpacking into a parts folder and renaming into the work
 * folder. A lookup ends with a song, with an error text, or with neither when the path is simply
 * not a CD+G song. The work folder holds one unpacked song at a time, since each unpacking empties
 * it first.
 */
#include "song/cdg_song.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "common/input_file.h"
#include "package/package_files.h"

namespace quorvel::song {

namespace {

bool endsWithNoCase(const QString& path, const char* ext) {
  return path.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

bool isAudioName(const QString& name) {
  return endsWithNoCase(name, ".mp3") || endsWithNoCase(name, ".wav");
}

// The folder part of a path ("." for a bare name) and the name after it.
QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  // A slash at position 0 means the root: "/x.mp3" gives "/", where a plain cut would give an
  // empty folder.
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}
QString nameOf(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
// The name without its last extension ("a.b.mp3" -> "a.b").
QString baseOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot is no extension: ".mp3" stays whole, as does a name without a dot.
  return dot <= 0 ? name : name.left(dot);
}
// A path in the form the caller gave: "x.mp3" stays bare, "dir/x.mp3" keeps its folder.
QString besideName(const QString& givenPath, const QString& found) {
  const qsizetype slash = givenPath.lastIndexOf(QLatin1Char('/'));
  // Only the name comes from `found`: given "dir/x.cdg" and a find named "x.MP3", the result is
  // "dir/x.MP3".
  return slash < 0 ? nameOf(found) : givenPath.left(slash + 1) + nameOf(found);
}

// The last part of a member name, split at either separator.
QString memberLeaf(const QString& member) {
  const std::vector<QString> parts = zip::nameParts(member);
  return parts.empty() ? QString() : parts.back();
}
QString memberFolder(const QString& member) {
  std::vector<QString> parts = zip::nameParts(member);
  if (!parts.empty()) parts.pop_back();
  QStringList joined(parts.begin(), parts.end());
  // Lower case makes "Disc/a.mp3" and "disc/a.cdg" share a folder; members at the top level both
  // give an empty string and so match too.
  return joined.join(QLatin1Char('/')).toLower();
}

bool renameFile(const QString& from, const QString& to) {
  return ::rename(localFileName(from).constData(), localFileName(to).constData()) == 0;
}

// Lies inside the work folder, so that moving a finished member out is a rename within one folder
// tree, not a copy.
const QString kZipPartsFolder = QStringLiteral(".parts");

}  // namespace

bool isCdgFile(const QString& path) {
  return endsWithNoCase(path, ".cdg");
}
bool isZipFile(const QString& path) {
  return endsWithNoCase(path, ".zip");
}

QString cdgBeside(const QString& audioPath) {
  // Without this check a "x.mid" lying next to "x.cdg" would be taken for the audio of a CD+G
  // song.
  if (!isAudioName(audioPath)) return {};
  return package::fileNoCase(folderOf(audioPath),
                             baseOf(nameOf(audioPath)) + QStringLiteral(".cdg"));
}

QString audioBeside(const QString& cdgPath) {
  const QString folder = folderOf(cdgPath);
  const QString base = baseOf(nameOf(cdgPath));
  // The order is the preference: with both "x.mp3" and "x.wav" present, the ".mp3" is taken.
  for (const char* ext : {".mp3", ".wav"})
    if (QString p = package::fileNoCase(folder, base + QLatin1String(ext)); !p.isEmpty()) return p;
  return {};
}

// Picks one audio and one graphics member from the listing alone, before anything is unpacked. On
// refusal `error` is set and both names stay empty.
ZipChoice chooseZipMembers(const std::vector<zip::MemberInfo>& members, const QString& archive) {
  ZipChoice c;
  const QString shown = QDir::toNativeSeparators(archive);
  std::vector<const zip::MemberInfo*> audio, cdg;
  for (const zip::MemberInfo& m : members) {
    if (m.isFolder) continue;
    // Applies to every member that is not a folder, wanted or not: one bad name on a text file
    // refuses the whole archive.
    if (const QString why = zip::unsafeNameReason(m.name); !why.isEmpty()) {
      c.error = QStringLiteral(
                    "%1 is refused: its member \"%2\" could be written outside the "
                    "work folder (%3).")
                    .arg(shown, m.name, why);
      return c;
    }
    const bool wanted = isAudioName(m.name) || isCdgFile(m.name);
    // A link among the other members is let through, because only the two chosen members are
    // extracted.
    if (wanted && m.isLink) {
      c.error = QStringLiteral("%1 is refused: its member \"%2\" is a link, not a file.")
                    .arg(shown, m.name);
      return c;
    }
    if (isAudioName(m.name)) audio.push_back(&m);
    if (isCdgFile(m.name)) cdg.push_back(&m);
  }
  if (audio.empty() || cdg.empty()) {
    const bool neither = audio.empty() && cdg.empty();
    c.error = QStringLiteral("%1 is not an MP3+G song: it holds no %2.")
                  .arg(shown, neither         ? QStringLiteral("audio (.mp3 or .wav) and no "
                                                                       "CD+G graphics (.cdg)")
                              : audio.empty() ? QStringLiteral("audio (.mp3 or .wav) for its "
                                                               "CD+G graphics")
                                              : QStringLiteral("CD+G graphics (.cdg) for its "
                                                               "audio"));
    return c;
  }
  const zip::MemberInfo* a = nullptr;
  const zip::MemberInfo* g = nullptr;
  // A single pair needs no matching names: "track1.mp3" with "graphics.cdg" is accepted.
  if (audio.size() == 1 && cdg.size() == 1) {
    a = audio.front();
    g = cdg.front();
  } else {
    // The same base name in the same folder, then anywhere; the ".mp3" before the ".wav",
    // then the first in the archive.
    int best = 0;
    for (const zip::MemberInfo* gm : cdg)
      for (const zip::MemberInfo* am : audio) {
        if (baseOf(memberLeaf(am->name))
                .compare(baseOf(memberLeaf(gm->name)), Qt::CaseInsensitive) != 0)
          continue;
        // The folder outweighs the extension. For "a/x.cdg", "a/x.mp3" scores 4, "a/x.wav" 3,
        // "b/x.mp3" 2 and "b/x.wav" 1.
        const int score = 1 + (memberFolder(am->name) == memberFolder(gm->name) ? 2 : 0) +
                          (endsWithNoCase(am->name, ".mp3") ? 1 : 0);
        // Strictly greater, so on a tie the earlier graphics member wins, and for it the earlier
        // audio member.
        if (score > best) {
          best = score;
          a = am;
          g = gm;
        }
      }
    if (!a) {
      c.error = QStringLiteral(
                    "%1 holds %2 audio files and %3 CD+G files and no two of the same "
                    "name: which go together cannot be told.")
                    .arg(shown)
                    .arg(audio.size())
                    .arg(cdg.size());
      return c;
    }
  }
  // Checked after the choice, so a protected member that is not part of the pair does not stop the
  // song.
  for (const zip::MemberInfo* m : {a, g})
    if (m->encrypted) {
      c.error = QStringLiteral(
                    "%1: the member \"%2\" is protected by a password; MP3+G archives "
                    "are played unprotected.")
                    .arg(shown, m->name);
      return c;
    }
  c.audio = a->name;
  c.cdg = g->name;
  return c;
}

namespace {

// Unpacks the chosen pair into `folder`, whose earlier contents are lost even when the new archive
// then turns out to be unusable.
CdgLookup fromZip(const QString& path, const QString& folder) {
  CdgLookup r;
  const QString shown = QDir::toNativeSeparators(path);
  ::mkdir(localFileName(folder).constData(), 0755);
  QString error;
  if (!package::emptyFolder(folder, &error)) {
    r.error = QStringLiteral("%1 cannot be unpacked: %2").arg(shown, error);
    return r;
  }
  zip::Archive archive;
  if (!archive.open(path, &error)) {
    r.error = error;
    return r;
  }
  const ZipChoice choice = chooseZipMembers(archive.members(), path);
  if (!choice.error.isEmpty()) {
    r.error = choice.error;
    return r;
  }
  // Unpacked aside first: a member's folders must not stand where the two files go.
  const QString parts = folder + QLatin1Char('/') + kZipPartsFolder;
  ::mkdir(localFileName(parts).constData(), 0755);
  archive.setExtractionFolder(parts);
  archive.setLog([](const QString&) {});  // every refusal comes back in `skipped`
  QString audioAt, cdgAt;
  QString skippedWhy;
  // Extracted one at a time; the first hard error ends the loop, while a skipped member only
  // leaves its path empty, which is caught after the archive is closed.
  for (const QString& member : {choice.audio, choice.cdg}) {
    const zip::ExtractResult x = archive.extract(member);
    if (!x.ok) {
      r.error = x.error;
      break;
    }
    for (const zip::ExtractedMember& e : x.extracted) {
      if (e.name == choice.audio) audioAt = e.path;
      if (e.name == choice.cdg) cdgAt = e.path;
    }
    for (const zip::SkippedMember& s : x.skipped)
      if (s.name == member) skippedWhy = s.reason;
  }
  archive.close(nullptr);
  const QString audioName = memberLeaf(choice.audio);
  const QString audioTo = folder + QLatin1Char('/') + audioName;
  // The graphics take the audio's base name: "Song.mp3" with "track.cdg" becomes "Song.mp3" and
  // "Song.cdg", so that cdgBeside() can find them from the audio path later.
  const QString cdgTo = folder + QLatin1Char('/') + baseOf(audioName) + QStringLiteral(".cdg");
  if (r.error.isEmpty()) {
    if (audioAt.isEmpty() || cdgAt.isEmpty())
      r.error = QStringLiteral("%1 cannot be unpacked: %2")
                    .arg(shown, skippedWhy.isEmpty()
                                    ? QStringLiteral("the member \"%1\" was not written")
                                          .arg(audioAt.isEmpty() ? choice.audio : choice.cdg)
                                    : skippedWhy);
    else if (!renameFile(audioAt, audioTo) || !renameFile(cdgAt, cdgTo))
      r.error = QStringLiteral("%1 cannot be unpacked into %2").arg(shown, folder);
  }
  package::emptyFolder(parts, nullptr);
  ::rmdir(localFileName(parts).constData());
  // The first rename may have worked before the second failed, so the folder is emptied rather
  // than left with half a pair.
  if (!r.error.isEmpty()) {
    package::emptyFolder(folder, nullptr);
    return r;
  }
  // The two paths in the work folder, then the two member names as the archive spells them, then
  // the archive, which is left empty for loose files.
  r.song = CdgSong{audioTo, cdgTo, choice.audio, choice.cdg, path};
  return r;
}

}  // namespace

// `zipFolder` is used for a ".zip" only; loose files are played where they lie.
CdgLookup findCdgSong(const QString& path, const QString& zipFolder) {
  CdgLookup r;
  if (isZipFile(path)) return fromZip(path, zipFolder);
  if (isCdgFile(path)) {
    const QString audio = audioBeside(path);
    // Graphics alone cannot be played, so this is an error, unlike audio without graphics below.
    if (audio.isEmpty()) {
      const QString base = baseOf(nameOf(path));
      r.error = QStringLiteral("%1\nhas no audio beside it: %2.mp3 or %2.wav is missing from %3.")
                    .arg(QDir::toNativeSeparators(path), base,
                         QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
      return r;
    }
    r.song = CdgSong{audio, path, besideName(path, audio), path, {}};
    return r;
  }
  if (const QString cdg = cdgBeside(path); !cdg.isEmpty())
    r.song = CdgSong{path, cdg, path, besideName(path, cdg), {}};
  // Audio with no ".cdg" beside it, or any other kind of file, returns with neither song nor
  // error: the caller can treat it as an ordinary song.
  return r;
}

void clearZipFolder(const QString& zipFolder) {
  // The folder is first made when a ZIP is unpacked, so its absence just means there is nothing to
  // clear.
  if (isMissingFile(zipFolder)) return;
  package::emptyFolder(zipFolder, nullptr);
}

std::optional<cdg::Decoder> readCdg(const QString& path, QString* error) {
  const std::optional<QByteArray> bytes = readRegularFile(path, kMaxCdgBytes, error);
  // Empty means the read failed; a file that was read gives a decoder even if it holds no bytes.
  if (!bytes) return std::nullopt;
  return cdg::Decoder(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace quorvel::song
