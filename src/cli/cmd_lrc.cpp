// quorvel-cli lrc SONG -o OUT.lrc: the LRC creator on its own, the lines of a MIDI song
// timed as a take at the tempo slider's value would sing them.
#include <optional>

#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/key_tempo.h"
#include "common/output_file.h"
#include "midi/lrc_creator.h"
#include "midi/midi_adjust.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "lrc";

struct LrcArgs {
  QString file, out;
  std::optional<QString> tempo, encoding;
};

// False after printing the usage error.
bool parseArgs(const QStringList& args, LrcArgs& r, CliIo& io, int& code) {
  auto fail = [&](const QString& msg) {
    code = usageError(io, kCmd, msg);
    return false;
  };
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("-o"), &r.out},
                         {QStringLiteral("--output"), &r.out},
                         {QStringLiteral("--tempo"), &r.tempo},
                         {QStringLiteral("--encoding"), &r.encoding}},
                        "SONG", r.file);
  if (code) return false;
  if (r.out.isEmpty()) return fail(QStringLiteral("no output file given (-o OUT.lrc)"));
  if (r.out != QLatin1String("-") && !r.out.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive))
    return fail(
        QStringLiteral("the output is an LRC file, so its name ends in .lrc: %1").arg(r.out));
  return true;
}

}  // namespace

int cmdLrc(const QStringList& args, CliIo& io) {
  LrcArgs r;
  int code = 0;
  if (!parseArgs(args, r, io, code)) return code;
  // Percent faster, as the tempo label shows; the song is a MIDI song.
  const SliderValues sliders = slidersForOptions(SongKind::Midi, std::nullopt, r.tempo);
  if (!sliders.error.isEmpty()) return usageError(io, kCmd, sliders.error);
  const double* tempo = &sliders.tempo;
  LyricEncoding lyrics;
  if (r.encoding) {
    const std::optional<LyricEncoding> e = lyricEncodingOption(io, kCmd, *r.encoding, code);
    if (!e) return code;
    lyrics = *e;
  }
  if (songKind(r.file) != SongKind::Midi)
    return failure(
        io, kCmd,
        QStringLiteral("%1: the LRC creator reads MIDI songs (.mid, .kar) only").arg(r.file));
  if (const QString why = unreadableReason(r.file); !why.isEmpty()) return failure(io, kCmd, why);
  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, "cannot open the audio layer: " + bassError());

  // An unreadable song leaves the output as it was.
  const LrcLines song = readLrcLines(r.file, midi::tempoFactorForSlider(*tempo), lyrics);
  if (!song.Read) return failure(io, kCmd, song.Error);
  QString writeError;
  if (!writeFileAtomically(r.out, lrcFileBytes(song.Lines, song.Encoding), &writeError))
    return failure(io, kCmd, writeError);
  if (!song.Error.isEmpty())
    return failure(io, kCmd, song.Error + QStringLiteral("; the lines before it were written"));
  if (song.Lines.empty())
    io.err << "quorvel-cli " << kCmd << ": " << r.file
           << ": no lyrics (fewer than 6 lyric and 21 text events); the LRC file is empty\n";
  return 0;
}

}  // namespace quorvel::cli
