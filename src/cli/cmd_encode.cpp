// quorvel-cli encode IN.wav -o OUT.mp3: a WAV to a constant-bit-rate stereo MP3 through
// the encoder the end of a recording uses.
#include <sys/stat.h>

#include <optional>

#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/progress.h"
#include "common/input_file.h"
#include "record/wav_reader.h"
#include "record/wav_to_mp3.h"

namespace quorvel::cli {
namespace {

// Turns one WAV into an MP3, checking everything cheap before the encoder starts. The arguments
// are parsed into EncodeArgs, the bit rate is looked up, and the input is tested for readability
// and for being the output as well. A first look into the WAV then supplies the sample rate.
// During encoding a callback drives the progress bar, and it shares `bar` and `seconds` with the
// code that closes the bar afterwards.
constexpr const char* kCmd = "encode";

struct EncodeArgs {
  QString file, out;
  std::optional<QString> bitRate;
};

// False after printing the usage error.
bool parseArgs(const QStringList& args, EncodeArgs& r, CliIo& io, int& code) {
  auto fail = [&](const QString& msg) {
    code = usageError(io, kCmd, msg);
    return false;
  };
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("-o"), &r.out},
                         {QStringLiteral("--output"), &r.out},
                         {QStringLiteral("--bitrate"), &r.bitRate}},
                        "IN.wav", r.file);
  if (code) return false;
  if (r.out.isEmpty()) return fail(QStringLiteral("no output file given (-o OUT.mp3)"));
  // Tested before the name's ending, so that "-" gets its own reason instead of the complaint
  // about .mp3.
  if (r.out == QLatin1String("-"))
    return fail(
        QStringLiteral("the MP3 is written to a file: its first frame, which tells "
                       "players its length, is written last"));
  if (!r.out.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
    return fail(
        QStringLiteral("the output is an MP3 file, so its name ends in .mp3: %1").arg(r.out));
  return true;
}

// The rates a constant-bit-rate MPEG-1 stream has.
constexpr long kBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// Only an exact match counts: "128" gives 128, while "100" and "128k" give nullopt and are not
// moved to a nearby rate.
std::optional<long> parseBitRate(const QString& text) {
  bool ok = false;
  const long v = text.toLong(&ok);
  if (!ok) return std::nullopt;
  for (long b : kBitRates)
    if (b == v) return v;
  return std::nullopt;
}

// Compares device and inode, not names, so another spelling of the path or a link to the file also
// matches. An output that does not exist yet fails its stat and counts as a different file.
bool sameFile(const QString& a, const QString& b) {
  struct stat sa {
  }, sb{};
  return stat(localFileName(a).constData(), &sa) == 0 &&
         stat(localFileName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// "IN.wav: Not a Wave file. (error 29673, quorvel-cli.lameConvert)", naming the file the
// error is about.
QString describe(const record::EncodeError& e, const EncodeArgs& r) {
  QString what;
  // Both bounds are exclusive: base + 1 to base + 99 belong to that side. An error outside both
  // ranges is printed without a file name.
  if (e.Number > record::kReaderErrorBase && e.Number < record::kReaderErrorBase + 100)
    what = r.file + QStringLiteral(": ");
  else if (e.Number > record::kWriterErrorBase && e.Number < record::kWriterErrorBase + 100)
    what = r.out + QStringLiteral(": ");
  QString text = e.Description.isEmpty() ? QStringLiteral("encoder error") : e.Description;
  QString line = QStringLiteral("%1%2 (error %3, %4)").arg(what, text).arg(e.Number).arg(e.Source);
  if (!e.Detail.isEmpty()) line += QStringLiteral(": ") + e.Detail;
  return line;
}

}  // namespace

int cmdEncode(const QStringList& args, CliIo& io) {
  EncodeArgs r;
  int code = 0;
  if (!parseArgs(args, r, io, code)) return code;
  record::Mp3Settings settings;
  if (r.bitRate) {
    const auto rate = parseBitRate(*r.bitRate);
    if (!rate)
      return usageError(io, kCmd,
                        QStringLiteral("--bitrate is one of 32, 40, 48, 56, 64, 80, 96, 112, "
                                       "128, 160, 192, 224, 256, 320 (kbit/s), not '%1'")
                            .arg(*r.bitRate));
    settings.bitRate = *rate;
  }
  if (const QString why = unreadableReason(r.file); !why.isEmpty()) return failure(io, kCmd, why);
  // The run below replaces an existing output, so this has to come first. The .mp3 ending does not
  // rule the case out, since the input may have any name or be reached through a link.
  if (sameFile(r.file, r.out))
    return failure(io, kCmd,
                   QStringLiteral("%1 is the input itself; name another file").arg(r.out));

  // The MP3 keeps the WAV's own rate (the end of a recording always has 44100 Hz).
  try {
    // The probe lives only inside the try block, so it is gone before the encoder starts on the
    // same file. If it throws, sampleRate keeps its default.
    record::cWavReader probe;
    probe.OpenFile(r.file);
    settings.sampleRate = long(probe.Format().samplesPerSec);
  } catch (const record::EncodeError&) {
    // Encode says what is wrong with the file, in its own words.
  }

  record::cLameEncoder encoder;
  const double rate = settings.sampleRate > 0 ? double(settings.sampleRate) : 44100.0;
  std::optional<Progress> bar;
  double seconds = 0;
  auto progress = [&](int64_t done, int64_t total, bool&) {
    // The bar is made at the first call, when the total is known. The counts cover both channels,
    // so 882000 at 44100 Hz is 882000 / 2 / 44100 = 10 seconds.
    if (!bar) bar.emplace(io, QStringLiteral("encoding"), double(total) / 2 / rate);
    seconds = double(done) / 2 / rate;
    bar->update(seconds);
  };
  const auto error = record::encodeWavToMp3(encoder, r.file, r.out, settings, progress,
                                            record::ExistingMp3::Replace);
  // An error before the first progress call leaves `bar` empty, hence the test.
  if (error) {
    if (bar) bar->end();
    return failure(io, kCmd, describe(*error, r) + QStringLiteral("; nothing was written"));
  }
  if (bar) bar->finish(seconds);
  return 0;
}

}  // namespace quorvel::cli
