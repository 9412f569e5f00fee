#pragma once
// quorvel-cli: the player's code paths driven from the command line. Each
// sub-command is one function; the table in commands.def lists them.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

namespace quorvel::cli {

struct CliIo {
  QTextStream& out;            // the command's result (JSON for the data commands)
  QTextStream& err;            // messages for people
  bool errIsTerminal = false;  // progress bars only for a person watching
};

// Runs with the arguments after the command name; returns the exit code
// (0 done, 1 failed, 2 unusable arguments).
using CommandFn = int (*)(const QStringList& args, CliIo& io);

struct Command {
  const char* name;
  const char* usage;  // arguments, e.g. "FILE"
  const char* summary;
  const char* help;  // what `COMMAND --help` adds below the usage line
  CommandFn run;
};

// Every command of the tool, in the order of commands.def.
const std::vector<Command>& commands();

// Dispatches `args` (without the program name) over `table`.
int runCli(const QStringList& args, const std::vector<Command>& table, CliIo& io);

QString helpText(const std::vector<Command>& table);
QString commandHelpText(const Command& command);
QString versionText();

}  // namespace quorvel::cli
