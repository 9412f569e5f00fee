// quorvel-cli mixdown PACKAGE -o OUT.wav: the package mixdown of the MixDown button, with
// the song's settings file, without the window.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "cli/cmd_song.h"
#include "context/app_folder.h"
#include "context/file_names.h"
#include "package/package_reader.h"
#include "record/package_mixdown.h"
#include "settings/settings_file.h"

namespace quorvel::cli {
namespace {

constexpr const char* kCmd = "mixdown";

}  // namespace

int cmdMixdown(const QStringList& args, CliIo& io) {
  QString pkg, out, appDir, password;
  bool hasPassword = false;
  const std::map<QString, QString*> options = {
      {QStringLiteral("-o"), &out},
      {QStringLiteral("--output"), &out},
      {QStringLiteral("--app-dir"), &appDir},
      {QStringLiteral("--password"), &password},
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
      hasPassword |= it->second == &password;
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      return usageError(io, kCmd, QStringLiteral("unknown option %1").arg(args[i]));
    } else if (pkg.isEmpty()) {
      pkg = a;
    } else {
      return usageError(io, kCmd, QStringLiteral("expects one PACKAGE, got %1 too").arg(a));
    }
  }
  if (pkg.isEmpty()) return usageError(io, kCmd, QStringLiteral("no PACKAGE given"));
  if (out.isEmpty())
    return usageError(io, kCmd, QStringLiteral("no output file given (-o OUT.wav)"));
  if (!out.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
    return usageError(
        io, kCmd,
        QStringLiteral("the output is a WAV file, so its name ends in .wav: %1").arg(out));
  if (const QString why = unreadableReason(pkg); !why.isEmpty()) return failure(io, kCmd, why);

  AudioSession audio;
  if (!audio.ok()) return failure(io, kCmd, withBassReason(QStringLiteral("the audio layer")));

  QTemporaryDir work;
  if (!work.isValid())
    return failure(io, kCmd, QStringLiteral("no temporary folder: %1").arg(work.errorString()));
  package::DecryptOptions options_;
  options_.log = [&io](const QString& line) {
    io.err << "quorvel-cli " << kCmd << ": " << line << "\n";
  };
  options_.password = [&]() -> std::optional<QString> {
    if (hasPassword) return password;
    return std::nullopt;
  };
  const package::PackageTracks tracks = package::Decrypt(pkg, work.path(), options_);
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
  bool haveSettings = false;
  if (!settingsPath.isEmpty() && EsisteFile(settingsPath)) {
    QFile f(settingsPath);
    if (f.open(QIODevice::ReadOnly)) {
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
  if (!result.outcome.written) return failure(io, kCmd, result.outcome.error);
  if (result.cut)
    io.err << "quorvel-cli " << kCmd << ": note: cut at 237 seconds, as the player's mixdown is\n";
  return 0;
}

}  // namespace quorvel::cli
