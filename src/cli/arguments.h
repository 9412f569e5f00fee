#pragma once
// A command's arguments as every command takes them: options with a value, written
// "--name value" or "--name=value", and one operand (the FILE, SONG, PACKAGE …).
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "cli/cli.h"

namespace quorvel::cli {

// Where an option's value goes: a text, or an optional that records that it was given.
struct OptionTarget {
  OptionTarget(QString* t) : text(t) {}                  // NOLINT: a target, implicitly
  OptionTarget(std::optional<QString>* m) : maybe(m) {}  // NOLINT
  QString* text = nullptr;
  std::optional<QString>* maybe = nullptr;
};

// Fills `operand` and the options' targets. 0, or the exit code of the usage error it has
// printed: an option without its value, an unknown option, a second operand, or none.
int splitArguments(CliIo& io, const char* command, const QStringList& args,
                   const std::map<QString, OptionTarget>& options, const char* operandName,
                   QString& operand);

}  // namespace quorvel::cli
