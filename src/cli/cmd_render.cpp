// quorvel-cli render FILE -o OUT.wav: a song rendered as fast as it decodes through the
// song player's decoding path, with the key and tempo the player's commands apply.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "appdata/app_folder.h"
#include "appdata/file_names.h"
#include "appdata/sound_font_path.h"
#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/key_tempo.h"
#include "cli/member_log.h"
#include "cli/progress.h"
#include "common/input_file.h"
#include "song/song_player.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "render";

struct RenderArgs {
  QString file, out, soundFont, appDir;
  std::optional<QString> tempo, key, password;
};

// False after printing the usage error.
bool parseArgs(const QStringList& args, RenderArgs& r, CliIo& io, int& code) {
  auto fail = [&](const QString& msg) {
    code = usageError(io, kCmd, msg);
    return false;
  };
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("-o"), &r.out},
                         {QStringLiteral("--output"), &r.out},
                         {QStringLiteral("--tempo"), &r.tempo},
                         {QStringLiteral("--key"), &r.key},
                         {QStringLiteral("--soundfont"), &r.soundFont},
                         {QStringLiteral("--app-dir"), &r.appDir},
                         {QStringLiteral("--password"), &r.password}},
                        "FILE", r.file);
  if (code) return false;
  if (r.out.isEmpty()) return fail(QStringLiteral("no output file given (-o OUT.wav)"));
  if (r.out != QLatin1String("-") && !r.out.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
    return fail(
        QStringLiteral("the output is a WAV file, so its name ends in .wav: %1").arg(r.out));
  return true;
}

// The most a 16-bit stereo WAV holds: its sizes are 32-bit.
constexpr double kWavMaxSeconds = double((0xFFFFFFFFull - 36) / 4) / 44100;

QString encodeFailure() {
  return QStringLiteral("%1 (BASS error %2)")
      .arg(QString::fromUtf8(BASS_Encode_ErrorText()))
      .arg(BASS_ErrorGetCode());
}

// Pulls `channel` to its end through the layer's WAV writer, which replaces `out` only
// with the complete render. `planned` is the render's length in seconds as far as the
// song tells it; a song longer than a WAV holds is refused before anything is written.
int pullToWav(CliIo& io, DWORD channel, const RenderArgs& r, double planned) {
  const QString& out = r.out;
  if (planned > kWavMaxSeconds)
    return failure(io, kCmd,
                   QStringLiteral("%1: the render would last %2, longer than a WAV file can hold "
                                  "(%3); nothing was written")
                       .arg(out == QLatin1String("-") ? QStringLiteral("standard output") : out,
                            clockText(planned), clockText(kWavMaxSeconds)));
  const QByteArray target = localFileName(out);
  const HENCODE enc = BASS_Encode_Start(channel, target.constData(),
                                        BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT, nullptr, nullptr);
  if (!enc) return failure(io, kCmd, encodeFailure());

  Progress progress(io, QStringLiteral("rendering"), planned);
  std::vector<float> buf(2 * 16384);
  double done = 0;
  for (;;) {
    const DWORD got = BASS_ChannelGetData(
        channel, buf.data(), static_cast<DWORD>(buf.size() * sizeof(float)) | BASS_DATA_FLOAT);
    if (got == ~DWORD{0}) {
      if (BASS_ErrorGetCode() == BASS_ERROR_ENDED) break;
      const QString why = withBassReason(QStringLiteral("%1: decoding stopped").arg(r.file));
      BASS_Encode_Discard(enc);
      progress.end();
      return failure(io, kCmd, why);
    }
    // A writer that failed (a full disk, the size limit) stops the work at once.
    if (BASS_Encode_IsActive(enc) != BASS_ACTIVE_PLAYING) break;
    done += double(got) / (2 * sizeof(float) * 44100);
    progress.update(done);
  }
  if (!BASS_Encode_Stop(enc)) {
    progress.end();
    return failure(io, kCmd, encodeFailure());
  }
  progress.finish(done);
  return 0;
}

// The SoundFont the player would load.
QString defaultSoundFont(const QString& appDir) {
  QStringList folderArgs;
  if (!appDir.isEmpty()) folderArgs << QStringLiteral("--app-dir") << appDir;
  const AppFolder folder = resolveAppFolder(folderArgs);
  return defaultSoundFontPath(folder);
}

// The song loaded into a player made for decoding, with the key and tempo as the
// options give them, and pulled to its end. `log` (a package's members left out) has its
// say before anything else is written.
int renderSong(CliIo& io, const RenderArgs& r, const SliderValues& sliders, song::PlayerSetup setup,
               MemberLog* log = nullptr) {
  setup.use = song::StreamUse::Decode;
  song::SongPlayer player(std::move(setup));
  QString why;
  QObject::connect(&player, &song::SongPlayer::failed, [&why](const QString& m) { why = m; });
  player.setKey(sliders.semitones);
  player.setTempo(sliders.percent);
  const bool loaded = player.load(localFileName(r.file));
  if (log) log->finish();
  if (!loaded) return failure(io, kCmd, why);
  // A package's mix lasts as long as its longest audible track; with none it would be
  // endless.
  if (player.kind() == SongKind::Package && player.audibleTracks() == 0)
    return failure(io, kCmd, nothingHeard(r.file) + QStringLiteral("; nothing was written"));
  return pullToWav(io, player.stream(), r, player.plannedSeconds());
}

int renderMidi(CliIo& io, const RenderArgs& r, const SliderValues& sliders) {
  const QString fontPath = r.soundFont.isEmpty() ? defaultSoundFont(r.appDir) : r.soundFont;
  if (isMissingFile(fontPath))
    return failure(io, kCmd,
                   QStringLiteral("no SoundFont: %1 not found (give one with --soundfont PATH)")
                       .arg(QDir::toNativeSeparators(fontPath)));
  if (const QString why = inputFileProblem(fontPath); !why.isEmpty())
    return failure(io, kCmd, QStringLiteral("no SoundFont: ") + why);
  song::PlayerSetup setup;
  setup.soundFont = localFileName(fontPath);
  return renderSong(io, r, sliders, std::move(setup));
}

// The live mix of the package's tracks, as the package play button starts it: each track
// at its slider (the third of three silent), the package tempo and key on every track.
// Members left out are named on stderr; protected ones are read with --password, and
// stay silent without it.
int renderPackage(CliIo& io, const RenderArgs& r, const SliderValues& sliders) {
  TemporaryFolder dir;
  if (!dir.isValid())
    return failure(io, kCmd, QStringLiteral("no temporary folder: %1").arg(dir.errorString()));
  MemberLog log(io, kCmd);
  song::PlayerSetup setup;
  setup.workFolder = dir.path();
  setup.decrypt.log = log.sink();
  setup.decrypt.password = [password = r.password] { return password; };
  return renderSong(io, r, sliders, std::move(setup), &log);
}

}  // namespace

int cmdRender(const QStringList& args, CliIo& io) {
  RenderArgs r;
  int code = 0;
  if (!parseArgs(args, r, io, code)) return code;
  const SongKind kind = songKind(r.file);

  // Semitones up and percent faster, as the labels show, become the kind's slider values.
  const SliderValues sliders = slidersForOptions(kind, r.key, r.tempo);
  if (!sliders.error.isEmpty()) return usageError(io, kCmd, sliders.error);
  const bool isMidi = kind == SongKind::Midi;

  if (const QString why = unreadableReason(r.file); !why.isEmpty()) return failure(io, kCmd, why);
  if (r.out == QLatin1String("-") && isatty(STDOUT_FILENO))
    return failure(io, kCmd,
                   QStringLiteral("will not write a WAV to the terminal: redirect standard "
                                  "output (-o - > OUT.wav) or name a file"));
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());
  if (kind == SongKind::Package) return renderPackage(io, r, sliders);
  // An MP3+G song renders its audio.
  CdgArgument cdg;
  if (!isMidi) {
    if (const int found = cdg.find(io, kCmd, r.file)) return found;
    r.file = cdg.audio(r.file);
  }
  return isMidi ? renderMidi(io, r, sliders) : renderSong(io, r, sliders, {});
}

}  // namespace quorvel::cli
