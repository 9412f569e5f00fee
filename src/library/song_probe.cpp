/*
 * Turns one file into a SongRecord: probeSong() settles the kind from the name, checks the file
 * itself, then hands the record to the probe for that kind, which fills in what it finds. Failure
 * travels in the record's problem field, so a damaged song still yields a record that can be
 * listed. The work folder in the context is emptied and refilled for packages; two threads given
 * the same folder would mix up their packages.
 */
#include "library/song_probe.h"

#include "common/input_file.h"
#include "midi/karaoke_load.h"
#include "package/package_facts.h"
#include "package/package_files.h"
#include "package/package_reader.h"
#include "platform/zip/zip_archive.h"
#include "song/audio_lyric_choice.h"
#include "song/cdg_song.h"
#include "song/package_song.h"
#include "song/song_streams.h"
#include "song/stream_errors.h"

namespace quorvel::library {

namespace {

// CD+G graphics run at 300 packets of 24 bytes a second.
constexpr double kCdgBytesPerSecond = 300.0 * 24.0;

// Letter case is ignored, so "SONG.MID" passes for ".mid".
bool endsWith(const QString& path, const char* ext) {
  return path.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

// Trims each line and drops the blank ones, so " La ", "" and "di" become "La" and "di" with one
// newline between.
QString lyricText(const LyricTimeline& t) {
  QStringList lines;
  for (const QString& l : t.LineTexts)
    if (!l.trimmed().isEmpty()) lines << l.trimmed();
  return lines.join(QLatin1Char('\n'));
}

// Length of the stream `open` makes, or the problem with it.
template <typename Open>
void streamLength(SongRecord& s, const QString& path, Open open,
                  QString (*failure)(const QString&)) {
  // BASS gives a zero handle when it cannot open a stream; `failure` then words the problem from
  // the path.
  const HSTREAM stream = open();
  if (!stream) {
    s.problem = failure(path);
    return;
  }
  // Read before the free, as the handle is dead afterwards.
  s.lengthSeconds = song::lengthSeconds(stream);
  BASS_StreamFree(stream);
  if (!s.lengthSeconds)
    s.problem = song::withBassReason(QStringLiteral("%1: the song has no length").arg(path));
}

// Facts and words come from the karaoke load, the length from opening the file again as a decoding
// stream. A read error ends the probe with no facts copied; when just the stream fails, the facts
// already copied stay beside the problem.
void probeMidi(SongRecord& s, const QString& path, const ProbeContext& c) {
  const KaraokeLoad load = GetKaraoke(path, {}, c.lyrics);
  if (!load.ReadError.isEmpty()) {
    s.problem = load.ReadError;
    return;
  }
  const SongFacts& f = load.Facts;
  s.title = f.TitleText.trimmed();
  s.artist = f.ArtistText.trimmed();
  s.tempo = f.TempoText.trimmed();
  s.keyName = f.KeyName;
  s.lyrics = lyricText(load.Words.Timeline);
  s.lyricEncoding = load.Words.Encoding.name();
  streamLength(
      s, path, [&] { return song::openMidi(path, song::StreamUse::Decode); },
      song::midiOpenFailure);
}

// The encoding is recorded even when there is no timeline, and the facts stay in the record if the
// stream then fails to open.
void probeAudio(SongRecord& s, const QString& path, const ProbeContext& c) {
  const song::AudioLyricChoice choice = song::chooseAudioLyrics(path, c.lyrics);
  s.title = choice.facts.Title.trimmed();
  s.artist = choice.facts.Artist.trimmed();
  s.album = choice.facts.Album.trimmed();
  s.year = choice.facts.Year.trimmed();
  if (choice.timeline) s.lyrics = lyricText(*choice.timeline);
  s.lyricEncoding = choice.encoding.name();
  streamLength(
      s, path, [&] { return song::openAudioFile(path); }, song::audioOpenFailure);
}

// On false the reason is already in s.problem and the caller just returns. A scan has nobody to
// ask or tell, so log lines are dropped and a request for a password is answered with none.
bool openArchive(zip::Archive& a, const QString& path, SongRecord& s) {
  QString why;
  if (!a.open(path, &why)) {
    s.problem = why;
    return false;
  }
  a.setLog([](const QString&) {});
  a.setPasswordProvider([] { return std::optional<QString>(); });
  return true;
}

// A ZIP of an MP3+G song: its two members from the directory; the length from the size of
// the graphics, so the audio stays packed.
void probeCdgZip(SongRecord& s, const QString& path) {
  zip::Archive a;
  if (!openArchive(a, path, s)) return;
  const std::vector<zip::MemberInfo> members = a.members();
  const song::ZipChoice choice = song::chooseZipMembers(members, path);
  if (!choice.error.isEmpty()) {
    s.problem = QString(choice.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return;
  }
  s.tracks = QStringList{choice.audio};
  // Graphics of 1,728,000 bytes, for example, give 1,728,000 / 7,200 = 240 seconds. An empty
  // member leaves the length unknown.
  for (const zip::MemberInfo& m : members)
    if (m.name == choice.cdg && m.size > 0) s.lengthSeconds = double(m.size) / kCdgBytesPerSecond;
}

// The members at the top of the package whose names match `names` (letter case aside),
// extracted into the work folder; packages keep their facts and lyrics there.
void extractText(zip::Archive& a, const std::vector<zip::MemberInfo>& members,
                 const QStringList& names, const QString& folder) {
  package::emptyFolder(folder, nullptr);
  // The folder is emptied first because the caller looks the files up there by name: lyrics left
  // by the previous package would pass for this one's.
  a.setExtractionFolder(folder);
  for (const zip::MemberInfo& m : members) {
    // The size limit keeps a huge member that merely bears the right name from being unpacked.
    if (m.isFolder || m.isLink || m.size > kMaxTextFileBytes) continue;
    if (zip::nameParts(m.name).size() != 1 || m.name.contains(QLatin1Char('*')) ||
        m.name.contains(QLatin1Char('?')))
      continue;
    if (names.contains(m.name, Qt::CaseInsensitive)) a.extract(m.name);
  }
}

// Tracks are judged from the directory and no length is worked out, so lengthSeconds stays empty.
// Only members at the top level count: "a.mp3" is offered as a track, "x/a.mp3" is not.
void probePackage(SongRecord& s, const QString& path, const ProbeContext& c) {
  zip::Archive a;
  if (!openArchive(a, path, s)) return;
  const std::vector<zip::MemberInfo> members = a.members();
  QStringList top;
  for (const zip::MemberInfo& m : members)
    if (!m.isFolder && !m.isLink && zip::nameParts(m.name).size() == 1) top << m.name;
  s.tracks = package::orderTracks(top);
  if (s.tracks.isEmpty()) {
    s.problem = QStringLiteral("%1 holds no audio track").arg(path);
    return;
  }
  const QString lrcName = QStringLiteral("LIRICA.LRC");
  extractText(a, members, {package::factsFileName(path), lrcName}, c.workFolder);
  // Missing facts or lyrics are no problem: those fields just stay empty.
  if (const auto facts = package::readFacts(c.workFolder, path)) {
    s.title = facts->Title.trimmed();
    s.artist = facts->Performer.trimmed();
    s.keyName = facts->Key.trimmed();
  }
  if (const QString lrc = package::fileNoCase(c.workFolder, lrcName); !lrc.isEmpty()) {
    LyricTimeline timeline;
    // Starts as the requested encoding, whose name is recorded unless readPackageLrc() changes it.
    LyricEncoding used = c.lyrics;
    song::readPackageLrc(lrc, timeline, c.lyrics, &used);
    s.lyrics = lyricText(timeline);
    s.lyricEncoding = used.name();
  }
  package::emptyFolder(c.workFolder, nullptr);
}

}  // namespace

// The plain extensions are tried first; what they don't claim goes to the CD+G test, and a name
// that fails that too gives an empty string.
QString libraryKind(const QString& path) {
  if (endsWith(path, ".mid") || endsWith(path, ".midi") || endsWith(path, ".kar"))
    return QLatin1String(kKindMidi);
  if (endsWith(path, ".mp3") || endsWith(path, ".wav")) return QLatin1String(kKindAudio);
  if (endsWith(path, ".kpx")) return QLatin1String(kKindPackage);
  if (song::namesCdgSong(path)) return QLatin1String(kKindMp3G);
  return {};
}

// The kind is set before the file is checked, so an unreadable file is still listed under its
// kind. MIDI files are checked against the text file size limit; the other kinds pass -1 in its
// place.
SongRecord probeSong(const QString& path, bool cdgBeside, const ProbeContext& context) {
  SongRecord s;
  s.path = path;
  s.kind = libraryKind(path);
  if (const QString why =
          inputFileProblem(path, s.kind == QLatin1String(kKindMidi) ? kMaxTextFileBytes : -1);
      !why.isEmpty()) {
    s.problem = why;
  } else if (s.kind == QLatin1String(kKindMidi)) {
    probeMidi(s, path, context);
  } else if (s.kind == QLatin1String(kKindPackage)) {
    probePackage(s, path, context);
  } else if (s.kind == QLatin1String(kKindAudio)) {
    probeAudio(s, path, context);
    // Changed only after the audio probe, so the song keeps the tags, lyrics and length read from
    // its audio file.
    if (cdgBeside) s.kind = QLatin1String(kKindMp3G);
  } else if (song::isZipFile(path)) {
    probeCdgZip(s, path);
  } else {
    // A ".cdg" is listed only when no audio goes with it: the lookup says what is missing.
    const song::CdgLookup found = song::findCdgSong(path, {});
    s.problem = found.error.isEmpty()
                    ? QStringLiteral("%1: no audio goes with it").arg(path)
                    : QString(found.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
  }
  return s;
}

}  // namespace quorvel::library
