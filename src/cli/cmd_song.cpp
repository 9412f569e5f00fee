/*
 * Turns a path from the command line into a loaded SongLoad, and holds the error, option and JSON
 * helpers the commands share. loadSongArgument picks out the options, checks the path, and then
 * fills the song through loadPackage or through its own MIDI and audio branches. The loading steps
 * return 0 or an exit code whose message is already on standard error, so a caller passes that
 * code on without printing again. Unpacked files belong to the PackageExtraction or CdgArgument
 * that made them, and paths into their folders hold only while that object lives.
 */
#include "cli/cmd_song.h"

#include <QJsonDocument>
#include <cmath>
#include <cstring>

#include "cli/member_log.h"
#include "common/input_file.h"
#include "midi/karaoke_load.h"
#include "midi/midi_adjust.h"
#include "package/audible_tracks.h"
#include "package/package_clock.h"
#include "package/package_facts.h"
#include "song/audio_lyric_choice.h"
#include "song/package_song.h"
#include "song/song_streams.h"

namespace quorvel::cli {

// Every command only decodes: decoding streams need no device, so none is opened (and no
// output, update or sync thread started).
AudioSession::AudioSession() {
  // Has BASS hand its DSP functions 32-bit floating-point samples. Commands create their
  // AudioSession before they open streams, so the setting is in place by then.
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
}

// A name that is not in the command table gives an empty string, and the usage line then ends
// after the command's name.
static QString usageOf(const char* command) {
  for (const Command& c : commands())
    if (qstrcmp(c.name, command) == 0) return QLatin1String(c.usage);
  return {};
}

int usageError(CliIo& io, const char* command, const QString& message) {
  io.err << "quorvel-cli " << command << ": " << message << '\n'
         << "usage: quorvel-cli " << command << ' ' << usageOf(command) << '\n';
  return 2;
}

int failure(CliIo& io, const char* command, const QString& message) {
  io.err << "quorvel-cli " << command << ": " << message << '\n';
  return 1;
}

QString unreadableReason(const QString& path) {
  // Never opened here: a FIFO's open would wait for a writer. A MIDI file is read whole.
  return inputFileProblem(path, songKind(path) == SongKind::Midi ? kMaxTextFileBytes : -1);
}

LyricTimeline audioLyrics(const QString& path, const LyricEncoding& lyrics, LyricEncoding* used) {
  song::AudioLyricChoice choice = song::chooseAudioLyrics(path, lyrics);
  // The encoding is handed back even when no timeline was found and the result is an empty one.
  if (used) *used = choice.encoding;
  return choice.timeline.value_or(LyricTimeline{});
}

PackageExtraction::PackageExtraction() = default;
PackageExtraction::~PackageExtraction() = default;

int PackageExtraction::extract(CliIo& io, const char* command, const QString& path,
                               const std::optional<QString>& password) {
  // The folder is a member, so the tracks' files outlast this call. Extracting again with the same
  // object replaces the folder, and the earlier paths go with it.
  dir_ = std::make_unique<TemporaryFolder>();
  if (!dir_->isValid())
    return failure(io, command, QStringLiteral("no temporary folder: %1").arg(dir_->errorString()));
  package::DecryptOptions options;
  MemberLog log(io, command);
  // The sink refers to log, so log has to live until Decrypt has returned.
  options.log = log.sink();
  // Without one, a protected member stays silent, as when the password box is cancelled.
  options.password = [password] { return password; };
  tracks_ = package::Decrypt(path, dir_->path(), options);
  // Finished before the checks below, so that the count of members left out comes ahead of any
  // failure message.
  log.finish();
  // Checked before the list of names, so that a failed extraction reports its own reason and not
  // an absence of audio tracks.
  if (!tracks_.extracted) return failure(io, command, tracks_.error);
  if (tracks_.names.isEmpty())
    return failure(io, command, QStringLiteral("%1 holds no audio track").arg(path));
  return 0;
}

CdgArgument::CdgArgument() = default;
CdgArgument::~CdgArgument() = default;

int CdgArgument::find(CliIo& io, const char* command, const QString& path) {
  QString folder;
  // Only a ZIP needs a folder to unpack into; for other files the lookup gets an empty folder
  // name.
  if (song::isZipFile(path)) {
    dir_ = std::make_unique<TemporaryFolder>();
    if (!dir_->isValid())
      return failure(io, command,
                     QStringLiteral("no temporary folder: %1").arg(dir_->errorString()));
    folder = dir_->path();
  }
  song::CdgLookup found = song::findCdgSong(path, folder);
  // Line breaks in the message become spaces, which keeps the failure on one line of standard
  // error.
  if (!found.error.isEmpty())
    return failure(io, command, QString(found.error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  // This may be unset without being an error: the file is then no MP3+G song, and audio() falls
  // back to the path itself.
  song_ = std::move(found.song);
  return 0;
}

namespace {

// The package's tracks, length (of its mix) and lyrics as the player holds them while it
// plays, and the lines of its facts file.
int loadPackage(CliIo& io, const char* command, const QString& path, SongLoad& song,
                const std::optional<QString>& password) {
  // The extracted folder goes when this function returns. Whatever the song needs is therefore
  // read here, and only track names, not file paths, are kept in it.
  PackageExtraction extraction;
  if (const int code = extraction.extract(io, command, path, password)) return code;
  const package::PackageTracks& tracks = extraction.tracks();
  song.tracks = tracks.names;
  song.timeline = song::packagePlayLyrics(tracks, song.encodingChoice.value_or(LyricEncoding()),
                                          &song.encoding);
  if (const auto facts = package::readFacts(tracks.folder, path)) {
    // Five named fields come first and the remaining lines follow in their order, so a line's
    // position tells what it is.
    song.packageFacts = {facts->Title, facts->Performer, facts->Authors, facts->Publisher,
                         facts->Key};
    for (const QString& line : facts->Rest) song.packageFacts << line;
  } else {
    // Eight empty lines stand in for a missing facts file, so the positions exist in either case.
    for (int i = 0; i < 8; ++i) song.packageFacts << QString();
  }
  TrackTable table;
  const HSTREAM mixer = song::openPackageMix(tracks, table, song::StreamUse::Decode);
  // The volumes the sliders start at, as the player's clock counts them.
  for (int i = 0; i < table.TrackCount; ++i)
    song::applyTrackSlider(table, i, song::startSlider(i, table.TrackCount));
  const bool heard = package::markAudible(table) > 0;
  const long long seconds = package::lengthSeconds(table);
  // The length is already taken, so the streams can go. They are freed before the result is
  // checked, which covers the failure return as well. An empty slot in the table is passed over.
  for (const HSTREAM t : table.TrackStreams)
    if (t) BASS_StreamFree(t);
  if (mixer) BASS_StreamFree(mixer);
  // A negative length is refused like a silent package; a length of zero is let through.
  if (!heard || seconds < 0) return failure(io, command, nothingHeard(path));
  song.lengthSeconds = double(seconds);
  return 0;
}

}  // namespace

std::optional<LyricEncoding> lyricEncodingOption(CliIo& io, const char* command,
                                                 const QString& name, int& code) {
  if (const std::optional<LyricEncoding> e = LyricEncoding::fromName(name)) return e;
  code = usageError(io, command,
                    QStringLiteral("unknown lyric encoding \"%1\"; the encodings are: %2")
                        .arg(name, LyricEncoding::names().join(QStringLiteral(", "))));
  return std::nullopt;
}

void addEncoding(QJsonObject& doc, const SongLoad& song) {
  // Without --encoding the document gets no such entry, even though song.encoding holds a value.
  if (song.encodingChoice) doc.insert("encoding", song.encoding.name());
}

int loadSongArgument(CliIo& io, const char* command, const QStringList& given, SongLoad& song) {
  // --encoding and --password are taken out wherever they stand; the rest is the FILE.
  QStringList args;
  std::optional<QString> password;
  for (qsizetype i = 0; i < given.size(); ++i) {
    const QString& a = given[i];
    std::optional<QString> name;
    if (a == QLatin1String("--encoding") || a == QLatin1String("--password")) {
      // The next argument is taken as the value whatever it looks like, so "--password --encoding"
      // makes "--encoding" the password. Only an option at the very end lacks its value.
      if (i + 1 >= given.size())
        return usageError(io, command, QStringLiteral("%1 needs a value").arg(a));
      (a == QLatin1String("--password") ? password : name) = given[++i];
    } else if (a.startsWith(QLatin1String("--encoding="))) {
      name = a.mid(qsizetype(std::strlen("--encoding=")));
    } else if (a.startsWith(QLatin1String("--password="))) {
      password = a.mid(qsizetype(std::strlen("--password=")));
    } else {
      args << a;
      continue;
    }
    // A password needs no checking here; only an encoding name goes on to be looked up.
    if (!name) continue;
    int code = 0;
    // Each --encoding given is checked, and the last one counts.
    song.encodingChoice = lyricEncodingOption(io, command, *name, code);
    if (!song.encodingChoice) return code;
  }
  const LyricEncoding lyrics = song.encodingChoice.value_or(LyricEncoding());
  // The count is checked first, so an unknown option beside a FILE gets this message and not the
  // one below.
  if (args.size() != 1) return usageError(io, command, QStringLiteral("expects one FILE"));
  const QString& path = args.front();
  // A leading dash alone does not make an option: a file that really has such a name is loaded,
  // and only a missing one is reported as an unknown option.
  if (path.startsWith(QLatin1Char('-')) && isMissingFile(path))
    return usageError(io, command, QStringLiteral("unknown option %1").arg(path));
  song.kind = songKind(path);
  if (const QString why = unreadableReason(path); !why.isEmpty()) return failure(io, command, why);
  AudioSession audio;
  if (!audio.ok()) return failure(io, command, "cannot open the audio layer: " + bassError());
  // Only packages use the password; for other kinds it is accepted and has no effect.
  if (song.kind == SongKind::Package) return loadPackage(io, command, path, song, password);

  HSTREAM stream = 0;
  if (song.kind == SongKind::Midi) {
    KaraokeLoad load = GetKaraoke(path, {}, lyrics);
    song.facts = std::move(load.Facts);
    song.timeline = std::move(load.Words.Timeline);
    song.encoding = load.Words.Encoding;
    // The facts and lyrics come from GetKaraoke; this stream is opened only to measure the length.
    stream = song::openMidi(path, song::StreamUse::Decode);
    if (!stream) return failure(io, command, midiOpenFailure(path));
  } else {
    // An MP3+G song is its audio here: its tags, lyrics and length.
    song.cdg = std::make_shared<CdgArgument>();
    // The lookup must come before audio(), which answers from its result. The song keeps the
    // CdgArgument, so a ZIP's unpacked files, and with them audioPath, remain after this function
    // returns.
    if (const int code = song.cdg->find(io, command, path)) return code;
    song.audioPath = song.cdg->audio(path);
    song.timeline = audioLyrics(song.audioPath, lyrics, &song.encoding);
    stream = song::openAudioFile(song.audioPath);
    if (!stream) return failure(io, command, audioOpenFailure(song.audioPath));
  }
  const std::optional<double> seconds = lengthSeconds(stream);
  // Freed before the length is checked, so both ways out release the stream.
  BASS_StreamFree(stream);
  if (!seconds)
    return failure(io, command,
                   withBassReason(QStringLiteral("%1: the song has no length").arg(path)));
  song.lengthSeconds = *seconds;
  return 0;
}

QString nothingHeard(const QString& packagePath) {
  return QStringLiteral(
             "%1: no track of the package can be heard (each is silent or cannot be decoded; "
             "protected members need --password)")
      .arg(packagePath);
}

void printJson(CliIo& io, const QJsonObject& doc) {
  // The compact form has no line breaks, so each document takes exactly one line.
  io.out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) << '\n';
}

std::optional<double> parseNumber(const QString& text, double lo, double hi) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

}  // namespace quorvel::cli
