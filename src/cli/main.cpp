#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "cli/cli.h"
#include "common/input_file.h"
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
  // From argv itself: app.arguments() turns a name that is not UTF-8 into another one.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << quorvel::fileNameFromLocal(argv[i]);
  return quorvel::cli::runCli(args, quorvel::cli::commands(), io);
}
