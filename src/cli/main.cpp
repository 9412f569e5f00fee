#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/cli.h"
#include "common/input_file.h"
#include "common/output_file.h"

int main(int argc, char** argv) {
  // An interrupted command leaves none of its temporary files and folders behind. Before
  // any thread starts, so every thread has the handlers.
  quorvel::installTemporaryFileCleanup();
  // Printing lays out text, which needs the fonts of a GUI application. It shows nothing,
  // so it never needs a display; the other commands start without the GUI at all.
  std::unique_ptr<QCoreApplication> app;
  if (argc > 1 && std::strcmp(argv[1], "print") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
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
