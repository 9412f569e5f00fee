/*
 * Checks how two programs answer their command lines, by calls in the same process and by running
 * the built binaries. The command dispatcher gets a one-entry table whose handler echoes its
 * arguments, and writes into strings, so exit code, output and error text can be compared. The
 * player's option parser is called directly with lists that leave out the program name. Each test
 * walks a table of cases and traces the arguments, so a failure names the call that caused it.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "cli/cli.h"
#include "shell/app_main.h"

using namespace quorvel;

namespace {

// Returns 1 when no words follow, so a case can tell that the handler's own code comes back
// through the dispatcher, apart from the dispatcher's 2 for a missing or unknown command.
int echoCommand(const QStringList& args, cli::CliIo& io) {
  io.out << "echo:" << args.join(',');
  return args.isEmpty() ? 1 : 0;
}

struct CliRun {
  int code;
  QString out, err;
};

CliRun runCli(const QStringList& args) {
  static const std::vector<cli::Command> table = {
      {"echo", "WORDS...", "prints its arguments", "", &echoCommand}};
  QString out, err;
  // A QTextStream over a QString appends to it directly, so both strings are complete without a
  // flush when they are copied into the result.
  QTextStream o(&out), e(&err);
  cli::CliIo io{o, e};
  const int code = cli::runCli(args, table, io);
  return {code, out, err};
}

}  // namespace

TEST(Cli, DispatchesToTheCommandOfTheTable) {
  struct Case {
    QStringList args;
    int code;
    const char* outHas;
    const char* errHas;
  } cases[] = {
      {{"echo", "a", "b"}, 0, "echo:a,b", ""}, {{"echo"}, 1, "echo:", ""},
      {{"--help"}, 0, "echo WORDS...", ""},    {{"--version"}, 0, "quorvel-cli ", ""},
      {{}, 2, "", "no command given"},         {{"ehco", "x"}, 2, "", "unknown command 'ehco'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.args.join(' ')));
    const CliRun r = runCli(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.out.contains(c.outHas)) << qPrintable(r.out);
    EXPECT_TRUE(r.err.contains(c.errHas)) << qPrintable(r.err);
  }
}

// One plain name is accepted and a second is an error. After "--" a name that begins with dashes
// is still a name. "--app-dir" takes its value from the next argument or from behind "=", and
// either form without a value is an error. Qt's own "-platform" is refused too.
TEST(PlayerOptions, Table) {
  struct Case {
    QStringList args;
    bool help, version, quit;
    const char* appDir;
    bool error;
  } cases[] = {
      {{}, false, false, false, "", false},
      {{"--help"}, true, false, false, "", false},
      {{"-v"}, false, true, false, "", false},
      {{"--app-dir", "/x y", "--quit-after-show"}, false, false, true, "/x y", false},
      {{"--app-dir=/z"}, false, false, false, "/z", false},
      {{"--app-dir"}, false, false, false, "", true},
      {{"--app-dir="}, false, false, false, "", true},
      {{"song.kar"}, false, false, false, "", false},
      {{"a.kar", "b.kar"}, false, false, false, "", true},
      {{"--", "--odd.kar"}, false, false, false, "", false},
      {{"-platform", "offscreen"}, false, false, false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.args.join(' ')));
    const PlayerOptions o = parsePlayerOptions(c.args);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.quitAfterShow, c.quit);
    // The folder is compared only where parsing succeeds; after an error its value is left open.
    if (!c.error) {
      EXPECT_EQ(o.appDir, QString(c.appDir));
    }
    EXPECT_EQ(!o.error.isEmpty(), c.error);
  }
}

// The programs themselves, as a user runs them (no display needed for these).
TEST(Executables, HelpVersionAndBadArguments) {
  struct Case {
    const char* program;
    QStringList args;
    int code;
    const char* stdoutHas;
    const char* stderrHas;
  } cases[] = {
      {"quorvel", {"--help"}, 0, "--app-dir DIR", ""},
      {"quorvel", {"--version"}, 0, "quorvel ", ""},
      {"quorvel", {"--bogus"}, 2, "", "unknown option: --bogus"},
      {"quorvel", {"-x", "song.kar"}, 2, "", "unknown option: -x"},
      {"quorvel-cli", {"--help"}, 0, "Usage: quorvel-cli", ""},
      {"quorvel-cli", {"--version"}, 0, "quorvel-cli ", ""},
      {"quorvel-cli", {"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.join(' ').toStdString());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: the answers must come before the window system is needed.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/") + c.program, c.args);
    // False also when the program could not be started. ASSERT leaves the whole test, so the later
    // cases do not run then.
    ASSERT_TRUE(p.waitForFinished(30000));
    // A Qt program that cannot bring up its window system aborts, which arrives here as CrashExit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.code);
    EXPECT_TRUE(p.readAllStandardOutput().contains(c.stdoutHas));
    EXPECT_TRUE(p.readAllStandardError().contains(c.stderrHas));
  }
}

TEST(PlayerOptions, LanguageForOneRun) {
  struct Case {
    QStringList args;
    // Stays nullopt when the option is absent and also when its value is unknown or missing, so a
    // bad choice never turns into some default language.
    std::optional<ui::Language> language;
    const char* error;
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--lang", "en"}, ui::Language::English, ""},
      {{"--lang=original", "song.kar"}, ui::Language::Original, ""},
      {{"--lang", "English"}, ui::Language::English, ""},
      {{"--lang", "it"}, std::nullopt, "unknown language: it"},
      {{"--lang="}, std::nullopt, "unknown language"},
      {{"--lang"}, std::nullopt, "--lang needs a language"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.args.join(' ')));
    const PlayerOptions o = parsePlayerOptions(c.args);
    EXPECT_EQ(o.language, c.language);
    EXPECT_TRUE(o.error.contains(QLatin1String(c.error))) << o.error.toStdString();
    // The substring check cannot notice an unwanted message where a case names none, so the error
    // must also be empty exactly when the case's text is.
    EXPECT_EQ(o.error.isEmpty(), *c.error == 0);
  }
  // The manual page is made from the help.
  EXPECT_TRUE(playerHelpText().contains(QLatin1String("--lang LANG")));
}
