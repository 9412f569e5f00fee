/*
 * Runs the command-line tool: the first argument selects help, the version or an entry of the
 * command table, and the rest goes to that entry's `run`. Help and version return 0, a missing or
 * unknown command returns 2, and otherwise the command's own code is passed on. Requested text
 * goes to `out`, complaints to `err`.
 */
#include "cli/cli.h"

#ifndef QUORVEL_VERSION
// Must be a string literal, because versionText() joins it to its neighbours at compile time.
#define QUORVEL_VERSION "0.0.0"
#endif

namespace quorvel::cli {

QString versionText() {
  return QStringLiteral("quorvel-cli " QUORVEL_VERSION "\n");
}

QString helpText(const std::vector<Command>& table) {
  QString t = QStringLiteral(
      "Usage: quorvel-cli COMMAND [ARGS...]\n"
      "       quorvel-cli --help | --version\n"
      "Quorvel's song readers, renderers and converters without the window.\n"
      "\nCommands (quorvel-cli COMMAND --help tells more):\n");
  if (table.empty()) t += QStringLiteral("  (none yet)\n");
  for (const Command& c : table) {
    const QString head =
        QStringLiteral("  %1 %2").arg(QLatin1String(c.name), QLatin1String(c.usage));
    // Pads to 28 columns without cutting, so a longer head just pushes its summary to the right.
    t += head.leftJustified(28) + QLatin1Char(' ') + QLatin1String(c.summary) + QLatin1Char('\n');
  }
  return t;
}

QString commandHelpText(const Command& c) {
  // The three texts are filled in by one arg() call, so a "%1" inside a help text is left alone.
  return QStringLiteral("Usage: quorvel-cli %1 %2\n%3")
      .arg(QLatin1String(c.name), QLatin1String(c.usage), QString::fromUtf8(c.help));
}

int runCli(const QStringList& args, const std::vector<Command>& table, CliIo& io) {
  if (args.isEmpty()) {
    io.err << "quorvel-cli: no command given\n" << helpText(table);
    io.err.flush();
    return 2;
  }
  const QString& first = args.front();
  if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
    io.out << helpText(table);
    io.out.flush();
    return 0;
  }
  if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
    io.out << versionText();
    io.out.flush();
    return 0;
  }
  for (const Command& c : table) {
    if (first == QLatin1String(c.name)) {
      const QStringList rest = args.mid(1);
      // A help flag anywhere after the command wins, and the command is not run.
      if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        io.out << commandHelpText(c);
        io.out.flush();
        return 0;
      }
      const int code = c.run(rest, io);
      io.out.flush();
      io.err.flush();
      return code;
    }
  }
  io.err << "quorvel-cli: unknown command '" << first << "' (see quorvel-cli --help)\n";
  io.err.flush();
  return 2;
}

}  // namespace quorvel::cli
