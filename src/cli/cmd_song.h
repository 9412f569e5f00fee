#pragma once
// Pieces the song commands share: opening the audio layer, the song checks the player
// makes at load, the lyric sources, option parsing and JSON output.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/cli.h"
#include "common/lyric_encoding.h"
#include "common/signal_cleanup.h"
#include "midi/song_facts.h"
#include "model/lyric_timeline.h"
#include "model/song_kind.h"
#include "model/track_table.h"
#include "package/package_reader.h"
#include "platform/audio/quorvel_audio.h"
#include "song/cdg_song.h"
#include "song/stream_errors.h"

namespace quorvel::cli {

// The audio layer as the commands use it for their life: decoding streams only, no device.
class AudioSession {
 public:
  AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;
  bool ok() const { return true; }
};

// Prints "quorvel-cli <command>: <message>" and the command's usage; returns 2.
int usageError(CliIo& io, const char* command, const QString& message);
// Prints "quorvel-cli <command>: <message>"; returns 1.
int failure(CliIo& io, const char* command, const QString& message);

// Empty when `path` names a readable file, else why not.
QString unreadableReason(const QString& path);

// The words for a stream that failed, shared with the song library.
using song::audioOpenFailure;
using song::bassError;
using song::lengthSeconds;
using song::midiOpenFailure;
using song::withBassReason;

// The timeline the audio preparation builds: Lyrics3 when the tag is there, else SYLT;
// decoded with `lyrics`, and what it was decoded with goes to `used`.
LyricTimeline audioLyrics(const QString& path, const LyricEncoding& lyrics = {},
                          LyricEncoding* used = nullptr);

// An MP3+G song named on the command line (".cdg", ".zip", or audio with a ".cdg" beside
// it): the files it is made of, a ZIP's two members unpacked into a folder of its own that
// goes with the object.
class CdgArgument {
 public:
  CdgArgument();
  ~CdgArgument();
  CdgArgument(const CdgArgument&) = delete;
  CdgArgument& operator=(const CdgArgument&) = delete;
  // Returns 0 with song() set, or unset for a file that is no MP3+G song; else the exit
  // code after saying why on stderr.
  int find(CliIo& io, const char* command, const QString& path);
  const std::optional<song::CdgSong>& song() const { return song_; }
  // The audio file that plays: the MP3+G song's, else `path` itself.
  QString audio(const QString& path) const { return song_ ? song_->audio : path; }

 private:
  std::unique_ptr<TemporaryFolder> dir_;
  std::optional<song::CdgSong> song_;
};

// A song as the load step leaves it.
struct SongLoad {
  SongKind kind = SongKind::Audio;
  SongFacts facts;  // MIDI songs
  LyricTimeline timeline;
  double lengthSeconds = 0;
  // Packages: the track members in track order, and the eight lines of the facts file
  // (empty when the package has none under its own name).
  QStringList tracks;
  QStringList packageFacts;
  // Audio songs: the file the audio is read from, and what makes it an MP3+G song.
  QString audioPath;
  std::shared_ptr<CdgArgument> cdg;
  // The lyric encoding --encoding chose (none without the option), and what the song's
  // lyrics were decoded with: the choice, or for Detect what it found.
  std::optional<LyricEncoding> encodingChoice;
  LyricEncoding encoding;
};

// A package extracted into a folder of its own, as the player extracts it into TMPK; the
// folder goes with the object.
class PackageExtraction {
 public:
  PackageExtraction();
  ~PackageExtraction();
  PackageExtraction(const PackageExtraction&) = delete;
  PackageExtraction& operator=(const PackageExtraction&) = delete;
  // Returns 0 with tracks() set, else the exit code after saying why on stderr; a package
  // without a single audio track is refused too. Members left out are named on stderr.
  // Protected members are read with `password`; without one they stay silent.
  int extract(CliIo& io, const char* command, const QString& path,
              const std::optional<QString>& password = std::nullopt);
  const package::PackageTracks& tracks() const { return tracks_; }

 private:
  std::unique_ptr<TemporaryFolder> dir_;
  package::PackageTracks tracks_;
};

// The one FILE argument of info and lyrics, loaded as the player loads it: MIDI facts,
// mark scan and stream; audio lyric source and decoding stream. "--encoding NAME" (or
// "--encoding=NAME") among the arguments decodes the lyrics with that encoding, and
// "--password TEXT" opens a package's protected members. Returns 0 with `song` filled,
// else the exit code after saying why on stderr.
int loadSongArgument(CliIo& io, const char* command, const QStringList& args, SongLoad& song);

// The value of --encoding: nullopt after the usage error naming the encodings (exit 2).
std::optional<LyricEncoding> lyricEncodingOption(CliIo& io, const char* command,
                                                 const QString& name, int& code);
// What --encoding adds to a command's JSON: the encoding the lyrics were decoded with.
void addEncoding(QJsonObject& doc, const SongLoad& song);

// One JSON document on a line of its own.
void printJson(CliIo& io, const QJsonObject& doc);

// Why a package is refused when none of its tracks can be heard (the mix would be endless
// silence).
QString nothingHeard(const QString& packagePath);

// What a song command that has no meaning for a package answers.
inline constexpr const char* kPackagesNotSupported = "song packages (.kpx) are not supported yet";

// Parses a number option value within [lo, hi]; nullopt when it is not one.
std::optional<double> parseNumber(const QString& text, double lo, double hi);

}  // namespace quorvel::cli
