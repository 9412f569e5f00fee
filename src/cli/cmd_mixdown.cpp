// quorvel-cli mixdown PACKAGE -o OUT.wav: the package mixdown of the MixDown button, with
// the song's settings file, without the window.
#include <QDir>
#include <QFile>
#include <map>

#include "appdata/app_folder.h"
#include "appdata/file_names.h"
#include "cli/arguments.h"
#include "cli/cmd_song.h"
#include "cli/member_log.h"
#include "common/signal_cleanup.h"
#include "package/package_reader.h"
#include "record/package_mixdown.h"
#include "settings/settings_file.h"

namespace quorvel::cli {
namespace {

// Mixes the tracks of a song package into a WAV file. The command checks its arguments and the
// package, opens the audio layer, extracts the tracks into a temporary folder, applies the song's
// settings file if there is one and hands the tracks to the mixer. The extracted files are the
// mixer's input, so the temporary folder has to live until the mix is written.
constexpr const char* kCmd = "mixdown";

}  // namespace

int cmdMixdown(const QStringList& args, CliIo& io) {
  QString pkg, out, appDir;
  // Optional, so that an empty password given on the command line stays distinct from none given.
  std::optional<QString> password;
  const std::map<QString, OptionTarget> options = {
      {QStringLiteral("-o"), &out},
      {QStringLiteral("--output"), &out},
      {QStringLiteral("--app-dir"), &appDir},
      {QStringLiteral("--password"), &password},
  };
  if (const int code = splitArguments(io, kCmd, args, options, "PACKAGE", pkg)) return code;
  if (out.isEmpty())
    return usageError(io, kCmd, QStringLiteral("no output file given (-o OUT.wav)"));
  // The ending is compared without regard to case. It also rules out "-" as an output name.
  if (!out.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
    return usageError(
        io, kCmd,
        QStringLiteral("the output is a WAV file, so its name ends in .wav: %1").arg(out));
  if (const QString why = unreadableReason(pkg); !why.isEmpty()) return failure(io, kCmd, why);

  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, withBassReason(QStringLiteral("the audio layer")));

  TemporaryFolder work;
  if (!work.isValid())
    return failure(io, kCmd, QStringLiteral("no temporary folder: %1").arg(work.errorString()));
  package::DecryptOptions options_;
  MemberLog log(io, kCmd);
  options_.log = log.sink();
  // Answers with the option's value or with nothing; the user is not prompted. It captures
  // password by reference, which therefore has to outlive the Decrypt call.
  options_.password = [&]() -> std::optional<QString> {
    if (password) return password;
    return std::nullopt;
  };
  const package::PackageTracks tracks = package::Decrypt(pkg, work.path(), options_);
  // Finished before the first exit below, so the log is complete even when the extraction failed.
  log.finish();
  if (!tracks.extracted) return failure(io, kCmd, tracks.error);
  if (tracks.paths.isEmpty())
    return failure(io, kCmd, QStringLiteral("%1 holds no audio track").arg(pkg));

  // The song's settings file, as the MixDown button finds it in SONGCUSTOM.
  QStringList folderArgs;
  if (!appDir.isEmpty()) folderArgs << QStringLiteral("--app-dir") << appDir;
  const AppFolder folder = resolveAppFolder(folderArgs);
  const QString settingsPath = findNoCase(QDir(folder.path).filePath(QStringLiteral("SONGCUSTOM")),
                                          GetFileName(pkg) + QStringLiteral(".txt"));
  QByteArray settings;
  // Tells an empty settings file from none: the first passes a pointer to empty bytes, the second
  // a null pointer. A file that cannot be opened counts as none.
  bool haveSettings = false;
  if (!settingsPath.isEmpty() && EsisteFile(settingsPath)) {
    QFile f(settingsPath);
    if (f.open(QIODevice::ReadOnly)) {
      // Reads no more than the limit, so an oversized file is cut there and its remainder ignored.
      settings = f.read(settings::kMaxSettingsBytes);
      haveSettings = true;
    }
  }
  QString fault;
  const auto mix =
      record::packageMixTracks(tracks.paths, haveSettings ? &settings : nullptr, &fault);
  if (!fault.isEmpty())
    io.err << "quorvel-cli " << kCmd << ": " << settingsPath << ": " << fault
           << " (the values before it are applied)\n";
  const record::PackageMixdown result = record::mixPackageToWav(mix, out);
  if (result.nothingHeard) return failure(io, kCmd, nothingHeard(pkg));
  if (!result.outcome.written) return failure(io, kCmd, result.outcome.error);
  // A mix that was cut still counts as a success: the note is printed and the exit code stays 0.
  if (result.cut)
    io.err << "quorvel-cli " << kCmd << ": note: cut at 237 seconds, as the player's mixdown is\n";
  return 0;
}

}  // namespace quorvel::cli
