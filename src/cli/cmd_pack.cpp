// quorvel-cli pack FOLDER -o OUT.KPX: a song package built from a folder the way the
// builder window builds one, with the song facts given as options.
#include <sys/stat.h>

#include <map>

#include "cli/cmd_song.h"
#include "common/input_file.h"
#include "common/text_codec.h"
#include "package/package_builder.h"
#include "package/package_facts.h"

namespace quorvel::cli {
namespace {

// Builds a song package from a folder, optionally with a password and song facts. Option values
// are written through pointers straight into the local variables and the facts, then the
// combination is checked, and only then is the build described and run. All usage errors therefore
// come before the folder is looked at.
constexpr const char* kCmd = "pack";

}  // namespace

int cmdPack(const QStringList& args, CliIo& io) {
  QString folder, out, password;
  package::PackageFacts facts;
  // Set when a fact option is given, even with an empty value, so --key= alone already demands a
  // title.
  bool anyFact = false;
  const std::map<QString, QString*> options = {
      {QStringLiteral("-o"), &out},
      {QStringLiteral("--output"), &out},
      {QStringLiteral("--password"), &password},
      {QStringLiteral("--title"), &facts.Title},
      {QStringLiteral("--performer"), &facts.Performer},
      {QStringLiteral("--authors"), &facts.Authors},
      {QStringLiteral("--publisher"), &facts.Publisher},
      {QStringLiteral("--key"), &facts.Key},
  };
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString a = args[i];
    std::optional<QString> value;
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
      a = a.left(a.indexOf(QLatin1Char('=')));
    }
    if (const auto it = options.find(a); it != options.end()) {
      if (!value) {
        if (i + 1 >= args.size())
          return usageError(io, kCmd, QStringLiteral("%1 needs a value").arg(a));
        value = args[++i];
      }
      *it->second = *value;
      // The output and the password are not facts, so they are told apart by the address of their
      // target. Using |= keeps an earlier fact from being forgotten.
      anyFact |= it->second != &out && it->second != &password;
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      return usageError(io, kCmd, QStringLiteral("unknown option %1").arg(args[i]));
    } else if (folder.isEmpty()) {
      // The name is whole here, even with an '=' in it: only arguments starting with "--" are cut,
      // and those end in one of the branches above.
      folder = a;
    } else {
      return usageError(io, kCmd, QStringLiteral("expects one FOLDER, got %1 too").arg(a));
    }
  }
  if (folder.isEmpty()) return usageError(io, kCmd, QStringLiteral("no FOLDER given"));
  if (out.isEmpty())
    return usageError(io, kCmd, QStringLiteral("no output file given (-o OUT.KPX)"));
  if (!out.endsWith(QLatin1String(".kpx"), Qt::CaseInsensitive))
    return usageError(
        io, kCmd,
        QStringLiteral("the output is a song package, so its name ends in .KPX: %1").arg(out));
  if (anyFact && facts.Title.isEmpty())
    return usageError(io, kCmd, QStringLiteral("the song facts need a --title"));
  // The title becomes the name of a package member below, so "A/B" would give "A/B.txt", a path
  // with a folder in it.
  if (facts.Title.contains(QLatin1Char('/')))
    return usageError(io, kCmd,
                      QStringLiteral("the title \"%1\" cannot name the facts file: it holds a '/'")
                          .arg(facts.Title));
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted. The message decodes the name's
  // bytes again to make it readable.
  if (::stat(localFileName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
    return failure(io, kCmd,
                   QStringLiteral("%1 is not a folder").arg(decodeFileText(localFileName(folder))));

  package::PackageBuild build;
  build.folder = folder;
  build.output = out;
  // Empty when no password was given, so --password= and leaving the option out come to the same.
  build.password = password;
  // The facts go in as the builder's "SalvaTag" writes them, without touching FOLDER.
  if (anyFact) {
    // The member is named after the title, which is why facts without a title were refused above.
    build.extraMembers.push_back(
        {facts.Title + QStringLiteral(".txt"), package::factsFileBytes(facts)});
    package::addFactsUnderPackageName(build, facts);
  }
  QString error;
  if (!package::buildPackage(build, &error)) return failure(io, kCmd, error);
  return 0;
}

}  // namespace quorvel::cli
