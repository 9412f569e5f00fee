#include "shell/app_main.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/ending_signals.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "platform/ui/pause.h"
#include "platform/ui/qt_dialogs.h"
#include "shell/core_app.h"
#include "shell/language_option.h"
#include "shell/song_loading.h"

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0.0.0"
#endif

namespace quorvel {

namespace {

// Options QApplication takes out of the command line itself, with or without a value.
bool isQtOption(const QString& a, bool* takesValue) {
  static const QStringList withValue = {
      "-platform",        "-platformpluginpath", "-platformtheme", "-plugin", "-display",
      "-qwindowgeometry", "-qwindowtitle",       "-qwindowicon",   "-style",  "-stylesheet",
      "-session",         "-geometry",           "-title",         "-name",   "-visual"};
  static const QStringList flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  *takesValue = withValue.contains(a);
  return *takesValue || flags.contains(a) || a.startsWith(QLatin1String("-style=")) ||
         a.startsWith(QLatin1String("-stylesheet="));
}

// `name` from the folder the program was started in, with the bytes of both: Qt's own
// resolution decodes the working folder and would lose a part of it that is not UTF-8.
QString absoluteFileName(const QString& name) {
  if (name.startsWith(u'/')) return name;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return QDir::current().absoluteFilePath(name);
  return fileNameFromLocal(QByteArray::fromStdString(cwd.native())) + u'/' + name;
}

}  // namespace

PlayerOptions parsePlayerOptions(const QStringList& args, bool qtOptions) {
  PlayerOptions o;
  bool onlyFiles = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    bool takesValue = false;
    if (onlyFiles || !a.startsWith(u'-') || a == QLatin1String("-")) {
      if (!o.songFile.isEmpty()) {
        o.error = QStringLiteral("only one song can be opened: %1").arg(a);
        return o;
      }
      o.songFile = a;
      continue;
    }
    if (a == QLatin1String("--")) {
      onlyFiles = true;
      continue;
    }
    if (qtOptions && isQtOption(a, &takesValue)) {
      if (takesValue) ++i;
      continue;
    }
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      o.help = true;
    } else if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
      o.version = true;
    } else if (a == QLatin1String("--quit-after-show")) {
      o.quitAfterShow = true;
    } else if (a == QLatin1String("--screenshot")) {
      if (i + 1 >= args.size()) {
        o.error = QStringLiteral("--screenshot needs a file name");
        return o;
      }
      o.screenshot = args[++i];
    } else if (a == QLatin1String("--lang") || a.startsWith(QLatin1String("--lang="))) {
      const bool joined = a.size() > 6;
      if (!joined && i + 1 >= args.size()) {
        o.error = QStringLiteral("--lang needs a language: original or en");
        return o;
      }
      const QString name = joined ? a.mid(7) : args[++i];
      o.language = ui::languageNamed(name);
      if (!o.language) {
        o.error = QStringLiteral("unknown language: %1 (original or en)").arg(name);
        return o;
      }
    } else if (a == QLatin1String("--app-dir")) {
      if (i + 1 >= args.size()) {
        o.error = QStringLiteral("--app-dir needs a folder");
        return o;
      }
      o.appDir = args[++i];
    } else if (a.startsWith(QLatin1String("--app-dir="))) {
      o.appDir = a.mid(10);
      if (o.appDir.isEmpty()) {
        o.error = QStringLiteral("--app-dir needs a folder");
        return o;
      }
    } else {
      o.error = QStringLiteral("unknown option: %1").arg(a);
      return o;
    }
  }
  return o;
}

QString playerHelpText() {
  return QStringLiteral(
      "Usage: quorvel [options] [FILE]\n"
      "Karaoke player and multitrack recorder. FILE (.mid, .midi, .kar, .mp3, .wav, .KPX,\n"
      ".cdg, .zip) is loaded as \"LOAD FILE\" would load it.\n"
      "\n"
      "Options:\n"
      "  --app-dir DIR      application folder (working folders, config.krn, chorium.SF2);\n"
      "                     default: $QUORVEL_APP_DIR, else the program's own folder\n"
      "                     (for an installed program: $XDG_DATA_HOME/quorvel)\n"
      "  --lang LANG        the window's language for this run: original (its texts as\n"
      "                     written, the default) or en (English); Opzioni > Language\n"
      "                     chooses it for every run\n"
      "  --quit-after-show  print the time the window appeared (ns since the epoch) and quit\n"
      "  --screenshot FILE  save the window as a PNG image once it is shown, then quit\n"
      "  -h, --help         show this help and exit\n"
      "  -v, --version      show the version and exit\n");
}

QString playerVersionText() {
  return QStringLiteral("quorvel " QUORVEL_VERSION "\n");
}

int quorvelMain(int argc, char** argv) {
  // An interrupted write leaves no hidden temporary file behind.
  installTemporaryFileCleanup();
  // --help and --version must work without a display, so they are handled before Qt
  // opens one. Qt's own options (-platform …) are taken out by QApplication below.
  // Names from argv keep their bytes: fromLocal8Bit would lose one that is not UTF-8.
  QStringList raw;
  for (int i = 1; i < argc; ++i) raw << fileNameFromLocal(argv[i]);
  {
    const PlayerOptions early = parsePlayerOptions(raw, true);
    if (early.help || early.version) {
      std::fputs(qPrintable(early.help ? playerHelpText() : playerVersionText()), stdout);
      return 0;
    }
    if (!early.error.isEmpty()) {
      std::fprintf(stderr, "quorvel: %s\n%s", qPrintable(early.error),
                   qPrintable(playerHelpText()));
      return 2;
    }
  }

  QApplication app(argc, argv);
  // Ties the window to the desktop entry (Wayland) and gives it the entry's icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
  app.setWindowIcon(
      QIcon::fromTheme(QStringLiteral("quorvel"), QIcon(QStringLiteral(":/quorvel.svg"))));
  // QApplication has taken its own options out of argc and argv.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << fileNameFromLocal(argv[i]);
  const PlayerOptions opts = parsePlayerOptions(args);
  if (!opts.error.isEmpty()) {
    std::fprintf(stderr, "quorvel: %s\n%s", qPrintable(opts.error), qPrintable(playerHelpText()));
    return 2;
  }
  // Relative to where the user started the program, not to the folder loading moves to.
  const QString songFile = opts.songFile.isEmpty() ? QString() : absoluteFileName(opts.songFile);
  QStringList folderArgs;
  if (!opts.appDir.isEmpty()) folderArgs << QStringLiteral("--app-dir") << opts.appDir;

  ui::QtDialogs dialogs;
  ui::QtPause pause;
  CoreApp core(dialogs, pause, resolveAppFolder(folderArgs));
  if (opts.language) core.language().useForThisRun(*opts.language);
  // The exit code of an ending before the event loop runs is main's to return.
  struct KeptExitCode final : StandardEnding {
    using StandardEnding::StandardEnding;
    void endProgram(int code) override {
      exitCode = code;
      if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(code);
    }
    int exitCode = 0;
  } ending(core.context());
  core.context().plugEnding(&ending);
  int& exitCode = ending.exitCode;
  // SIGINT, SIGTERM, SIGHUP: the same end as closing the window, on the window's thread, then
  // the signal's own. Set before start-up, whose message boxes already run the window's events.
  setEndingSignalHandler([&app, &core](int sig) {
    QMetaObject::invokeMethod(
        &app,
        [&core, sig] {
          core.lifecycle().endOfProgram(false);
          endBySignal(sig);
        },
        Qt::QueuedConnection);
  });
  if (!core.start()) {
    setEndingSignalHandler({});
    return exitCode;
  }
  if (!opts.songFile.isEmpty()) {
    QTimer::singleShot(0, &app,
                       [&core, file = songFile] { core.karaoke().loading.loadFile(file); });
  }

  if (opts.quitAfterShow) {
    QTimer::singleShot(0, &app, [] {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      std::printf("shown %lld\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      QCoreApplication::exit(0);
    });
  }
  if (!opts.screenshot.isEmpty()) {
    // Wait for the window system to map and paint the window before grabbing it.
    QTimer::singleShot(500, &app, [&core, &exitCode, file = opts.screenshot] {
      if (!core.window().grab().save(file, "PNG")) {
        std::fprintf(stderr, "quorvel: cannot write %s\n", qPrintable(file));
        exitCode = 1;
      }
      QCoreApplication::exit(exitCode);
    });
  }
  const int loopCode = app.exec();
  setEndingSignalHandler({});
  // However the loop ended, a take left unsaved is kept and the work folders are emptied.
  core.lifecycle().endOfProgram(false);
  return exitCode ? exitCode : loopCode;
}

}  // namespace quorvel
