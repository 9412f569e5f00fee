#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/cli.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  out.setEncoding(QStringConverter::Utf8);
  err.setEncoding(QStringConverter::Utf8);
  quorvel::cli::CliIo io{out, err};
  return quorvel::cli::runCli(app.arguments().mid(1), quorvel::cli::commands(), io);
}
