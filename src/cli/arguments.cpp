/*
 * Walks a command's arguments once, storing option values through their targets and the single
 * free argument in `operand`. The first mistake ends the walk with the usage error's code, so
 * targets filled before it keep their values.
 */
#include "cli/arguments.h"

#include "cli/cmd_song.h"

namespace quorvel::cli {

int splitArguments(CliIo& io, const char* command, const QStringList& args,
                   const std::map<QString, OptionTarget>& options, const char* operandName,
                   QString& operand) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString a = args[i];
    std::optional<QString> value;
    // "--out=a=b" splits at the first equals sign into "--out" and "a=b"; "--out=" gives an empty
    // value, which still counts as given.
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
      a = a.left(a.indexOf(QLatin1Char('=')));
    }
    if (const auto it = options.find(a); it != options.end()) {
      if (!value) {
        if (i + 1 >= args.size())
          return usageError(io, command, QStringLiteral("%1 needs a value").arg(a));
        // Takes the next argument whatever it looks like, so "-2" can be a value.
        value = args[++i];
      }
      if (it->second.text) *it->second.text = *value;
      if (it->second.maybe) *it->second.maybe = *value;
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      // A negative value belongs to the option before it, so anything else is unknown.
      return usageError(io, command, QStringLiteral("unknown option %1").arg(args[i]));
    } else if (operand.isEmpty()) {
      // A lone "-" also lands here.
      operand = a;
    } else {
      return usageError(io, command,
                        QStringLiteral("expects one %1, got %2 too").arg(operandName, a));
    }
  }
  if (operand.isEmpty())
    return usageError(io, command, QStringLiteral("no %1 given").arg(operandName));
  return 0;
}

}  // namespace quorvel::cli
