#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/cli.h"
#include "common/output_file.h"

int main(int argc, char** argv) {
  // An interrupted render or write leaves no hidden temporary file behind.
  quorvel::installTemporaryFileCleanup();
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  out.setEncoding(QStringConverter::Utf8);
  err.setEncoding(QStringConverter::Utf8);
  quorvel::cli::CliIo io{out, err, isatty(STDERR_FILENO) == 1};
  return quorvel::cli::runCli(app.arguments().mid(1), quorvel::cli::commands(), io);
}
