// quorvel-cli print SONG -o OUT.pdf: the song's lyrics printed as "Print Lyrics" prints them,
// on Qt's PDF printer.
#include <QFile>
#include <QGuiApplication>
#include <QPrinter>

#include "appdata/file_names.h"
#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "common/output_file.h"
#include "common/signal_cleanup.h"
#include "lyrics/lyrics_printout.h"
#include "tags/sylt_lyrics.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "print";

struct PrintArgs {
  QString file, out;
  std::optional<QString> encoding;
};

bool parseArgs(const QStringList& args, PrintArgs& r, CliIo& io, int& code) {
  auto fail = [&](const QString& msg) {
    code = usageError(io, kCmd, msg);
    return false;
  };
  code = splitArguments(io, kCmd, args,
                        {{QStringLiteral("-o"), &r.out},
                         {QStringLiteral("--output"), &r.out},
                         {QStringLiteral("--encoding"), &r.encoding}},
                        "SONG", r.file);
  if (code) return false;
  if (r.out.isEmpty()) return fail(QStringLiteral("no output file given (-o OUT.pdf)"));
  if (!r.out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    return fail(
        QStringLiteral("the output is a PDF file, so its name ends in .pdf: %1").arg(r.out));
  return true;
}

}  // namespace

int cmdPrint(const QStringList& args, CliIo& io) {
  PrintArgs r;
  int code = 0;
  if (!parseArgs(args, r, io, code)) return code;
  if (r.encoding && !lyricEncodingOption(io, kCmd, *r.encoding, code)) return code;
  // Text on a page needs the fonts of a GUI application (main() makes one for this command).
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return failure(io, kCmd, QStringLiteral("printing needs the fonts of a GUI application"));

  const SongKind kind = songKind(r.file);
  if (kind == SongKind::Package)
    return failure(io, kCmd,
                   r.file + QStringLiteral(": ") + refusalText(PrintRefusal::OnlyMidiAndMp3));
  // Loaded as the window loads it: a song that does not open says why, not "No Lyrics".
  SongLoad song;
  QStringList songArgs{r.file};
  if (r.encoding) songArgs << QStringLiteral("--encoding") << *r.encoding;
  if (const int failed = loadSongArgument(io, kCmd, songArgs, song); failed != 0) return failed;
  // As the window asks at any time: whether the file carries a synchronised-lyrics frame.
  const bool hasSylt = kind != SongKind::Midi && sylt::SyltContr(r.file).value_or(false);
  if (const PrintRefusal refusal = printRefusal(kind, hasSylt, song.timeline);
      refusal != PrintRefusal::None)
    return failure(io, kCmd, r.file + QStringLiteral(": ") + refusalText(refusal));

  const QString name = GetFileName(r.file);
  const QString title = name.left(std::max<qsizetype>(0, name.size() - 4));
  const QStringList& lines = song.timeline.Lines;

  // The printer writes by name: a finished document goes over OUT.pdf, a failed one leaves it.
  TemporaryFolder work;
  if (!work.isValid())
    return failure(io, kCmd,
                   QStringLiteral("cannot make a temporary folder: %1").arg(work.errorString()));
  const QString pdf = work.filePath(QStringLiteral("lyrics.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setDocName(title);
  QString error;
  if (!printLyrics(printer, title, lines, &error)) return failure(io, kCmd, error);
  QFile printed(pdf);
  if (!printed.open(QIODevice::ReadOnly))
    return failure(io, kCmd,
                   QStringLiteral("cannot read the printout back: %1").arg(printed.errorString()));
  const QByteArray bytes = printed.readAll();
  if (!writeFileAtomically(r.out, bytes, &error)) return failure(io, kCmd, error);
  return 0;
}

}  // namespace quorvel::cli
