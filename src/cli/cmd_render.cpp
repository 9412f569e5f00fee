// quorvel-cli render FILE -o OUT.wav: a song rendered as fast as it decodes, with the
// key and tempo applied the way the player's sliders apply them.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <vector>

#include "appdata/app_folder.h"
#include "appdata/file_names.h"
#include "appdata/sound_font_path.h"
#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/key_tempo.h"
#include "cli/progress.h"
#include "common/input_file.h"
#include "midi/midi_adjust.h"
#include "package/audible_tracks.h"
#include "package/package_clock.h"
#include "song/package_song.h"
#include "song/song_streams.h"
#include "song/tempo_keeper.h"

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

// The channel's length in seconds; 0 when it has none.
double seconds(DWORD channel) {
  const QWORD bytes = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
  if (bytes == ~QWORD{0}) return 0;
  const double s = BASS_ChannelBytes2Seconds(channel, bytes);
  return s > 0 ? s : 0;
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

int renderMidi(CliIo& io, const RenderArgs& r, double tempoSlider, double keySlider) {
  const QString fontPath = r.soundFont.isEmpty() ? defaultSoundFont(r.appDir) : r.soundFont;
  if (isMissingFile(fontPath))
    return failure(io, kCmd,
                   QStringLiteral("no SoundFont: %1 not found (give one with --soundfont PATH)")
                       .arg(QDir::toNativeSeparators(fontPath)));
  if (const QString why = inputFileProblem(fontPath); !why.isEmpty())
    return failure(io, kCmd, QStringLiteral("no SoundFont: ") + why);
  const QByteArray fontName = localFileName(fontPath);
  const HSOUNDFONT font = BASS_MIDI_FontInit(fontName.constData(), 0);
  if (!font)
    return failure(io, kCmd,
                   withBassReason(QStringLiteral("%1: not a usable SoundFont").arg(fontPath)));
  const HSTREAM stream = song::openMidi(r.file, song::StreamUse::Decode);
  if (!stream) {
    const QString why = midiOpenFailure(r.file);
    BASS_MIDI_FontFree(font);
    return failure(io, kCmd, why);
  }
  const BASS_MIDI_FONT entry{font, -1, 0};
  BASS_MIDI_StreamSetFonts(stream, &entry, 1);

  // What play does: tempo re-read and kept through the file's tempo events and seeks,
  // then the font volume, key and tempo handlers; the font volume ends at 0.5.
  std::atomic<float> factor{midi::tempoFactorForSlider(tempoSlider)};
  std::atomic<uint32_t> fileTempo{500000};
  song::TempoKeeper keeper(factor, fileTempo);
  keeper.scale(stream, true);
  keeper.keepExact(stream);
  BASS_MIDI_FontSetVolume(font, 0.5f);
  song::applyMidiKey(stream, keySlider);
  keeper.scale(stream, false);

  // Every tempo of the file is scaled by the factor, and so is the length.
  const int code = pullToWav(io, stream, r, seconds(stream) * factor.load());
  BASS_StreamFree(stream);  // before keeper goes
  BASS_MIDI_FontFree(font);
  return code;
}

int renderAudio(CliIo& io, const RenderArgs& r, double tempoSlider, double keySlider) {
  const HSTREAM source = song::openAudioFile(r.file);
  if (!source) return failure(io, kCmd, audioOpenFailure(r.file));
  const HSTREAM tempo = song::tempoStreamOf(source, song::StreamUse::Decode);
  if (!tempo) {
    const QString why = withBassReason(QStringLiteral("%1: cannot change its tempo").arg(r.file));
    BASS_StreamFree(source);
    return failure(io, kCmd, why);
  }
  // SldMp3(1) in percent as it stands, SldMp3(0) floored to whole semitones.
  song::applyAudioTempo(tempo, tempoSlider);
  song::applyAudioKey(tempo, keySlider);
  const int code = pullToWav(io, tempo, r, seconds(tempo) * 100 / (100 + tempoSlider));
  BASS_StreamFree(tempo);
  return code;
}

// The live mix of the package's tracks, as the package play button starts it: each track
// at its slider (the third of three silent), the package tempo and key on every track.
int renderPackage(CliIo& io, const RenderArgs& r, double tempoSlider, double keySlider) {
  PackageExtraction extraction;
  if (const int code = extraction.extract(io, kCmd, r.file, r.password)) return code;
  TrackTable table;
  const HSTREAM mixer = song::openPackageMix(extraction.tracks(), table, song::StreamUse::Decode);
  if (!mixer) return failure(io, kCmd, withBassReason(QStringLiteral("%1: no mixer").arg(r.file)));
  for (int i = 0; i < table.TrackCount; ++i)
    song::applyTrackSlider(table, i, song::startSlider(i, table.TrackCount));
  song::applyPackageTempo(table, tempoSlider);
  song::applyPackageKey(table, keySlider);
  // The mix lasts as long as its longest audible track; with none it would be endless.
  int code = 1;
  if (package::markAudible(table) == 0) {
    failure(io, kCmd, nothingHeard(r.file) + QStringLiteral("; nothing was written"));
  } else {
    const double planned = seconds(package::clockTrack(table));
    code = pullToWav(io, mixer, r, planned * 100 / (100 + std::floor(tempoSlider)));
  }
  BASS_StreamFree(mixer);
  for (const HSTREAM t : table.TrackStreams)
    if (t) BASS_StreamFree(t);
  return code;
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
  const double* tempo = &sliders.tempo;
  const double* key = &sliders.key;
  const bool isMidi = kind == SongKind::Midi;

  if (const QString why = unreadableReason(r.file); !why.isEmpty()) return failure(io, kCmd, why);
  if (r.out == QLatin1String("-") && isatty(STDOUT_FILENO))
    return failure(io, kCmd,
                   QStringLiteral("will not write a WAV to the terminal: redirect standard "
                                  "output (-o - > OUT.wav) or name a file"));
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());
  if (kind == SongKind::Package) return renderPackage(io, r, *tempo, *key);
  // An MP3+G song renders its audio.
  CdgArgument cdg;
  if (!isMidi) {
    if (const int found = cdg.find(io, kCmd, r.file)) return found;
    r.file = cdg.audio(r.file);
  }
  return isMidi ? renderMidi(io, r, *tempo, *key) : renderAudio(io, r, *tempo, *key);
}

}  // namespace quorvel::cli
