/*
 * Expands commands.def twice, first to declare the handlers and then to fill the table, so the two
 * cannot drift apart.
 */
#include "cli/cli.h"

namespace quorvel::cli {

#define QUORVEL_CLI_COMMAND(name, fn, usage, summary, help) int fn(const QStringList&, CliIo&);
#include "cli/commands.def"
#undef QUORVEL_CLI_COMMAND

const std::vector<Command>& commands() {
  // Built on the first call and shared afterwards.
  static const std::vector<Command> table = {
#define QUORVEL_CLI_COMMAND(name, fn, usage, summary, help) {#name, usage, summary, help, &fn},
#include "cli/commands.def"
#undef QUORVEL_CLI_COMMAND
  };
  return table;
}

}  // namespace quorvel::cli
