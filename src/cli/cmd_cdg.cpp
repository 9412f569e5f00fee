// quorvel-cli cdg FILE.cdg --at SECONDS -o FRAME.png: the CD+G screen a player shows at a
// time of the song, as a PNG.
#include <QBuffer>
#include <QImage>
#include <limits>
#include <optional>
#include <vector>

#include "cdg/cdg_decoder.h"
#include "cdg/cdg_image.h"
#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "song/cdg_song.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "cdg";

struct CdgArgs {
  QString file, out;
  std::optional<QString> at;
};

// False after printing the usage error.
bool parseArgs(const QStringList& args, CdgArgs& r, CliIo& io, int& code, double& seconds) {
  auto fail = [&](const QString& msg) {
    code = usageError(io, kCmd, msg);
    return false;
  };
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("-o"), &r.out},
                         {QStringLiteral("--output"), &r.out},
                         {QStringLiteral("--at"), &r.at}},
                        "FILE", r.file);
  if (code) return false;
  if (r.out.isEmpty()) return fail(QStringLiteral("no output file given (-o FRAME.png)"));
  if (r.out != QLatin1String("-") && !r.out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
    return fail(
        QStringLiteral("the output is a PNG image, so its name ends in .png: %1").arg(r.out));
  seconds = 0;
  if (r.at) {
    const std::optional<double> v = parseNumber(*r.at, 0, std::numeric_limits<double>::max());
    if (!v)
      return fail(QStringLiteral("--at takes the seconds from the start of the song, 0 or more: %1")
                      .arg(*r.at));
    seconds = *v;
  }
  return true;
}

// True when some packet is a graphics instruction: any other file would give a black screen
// without a word.
bool hasGraphics(const std::vector<uint8_t>& bytes) {
  cdg::Screen scratch;
  for (size_t at = 0; at + cdg::kPacketBytes <= bytes.size(); at += cdg::kPacketBytes)
    if (cdg::Decoder::apply(scratch, bytes.data() + at)) return true;
  return false;
}

}  // namespace

int cmdCdg(const QStringList& args, CliIo& io) {
  CdgArgs r;
  int code = 0;
  double seconds = 0;
  if (!parseArgs(args, r, io, code, seconds)) return code;

  QString why;
  const std::optional<QByteArray> file = readRegularFile(r.file, song::kMaxCdgBytes, &why);
  if (!file) return failure(io, kCmd, why);
  std::vector<uint8_t> bytes(file->begin(), file->end());
  if (!hasGraphics(bytes))
    return failure(io, kCmd,
                   QStringLiteral("%1: not CD+G graphics (no drawing packet in its %2 bytes)")
                       .arg(r.file)
                       .arg(file->size()));

  // Past the end the last screen stays, as it does while the audio plays on.
  cdg::Decoder decoder(std::move(bytes));
  decoder.seekToSeconds(seconds);

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!cdg::cdgImage(decoder.screen()).save(&buffer, "PNG"))
    return failure(io, kCmd, QStringLiteral("the PNG could not be made"));
  QString writeError;
  if (!writeFileAtomically(r.out, png, &writeError)) return failure(io, kCmd, writeError);
  return 0;
}

}  // namespace quorvel::cli
