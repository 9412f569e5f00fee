#pragma once
// The player's command line: --help, --version, --app-dir DIR, --quit-after-show.
#include <QString>
#include <QStringList>

namespace quorvel {

struct PlayerOptions {
  bool help = false;
  bool version = false;
  bool quitAfterShow = false;
  QString screenshot;  // save the shown window to this PNG, then quit
  QString appDir;      // empty: QUORVEL_APP_DIR, else the executable's folder
  QString error;       // set when the command line cannot be used
};

// Parses the arguments after the program name.
PlayerOptions parsePlayerOptions(const QStringList& args);

QString playerHelpText();
QString playerVersionText();

// main() of the player. Returns the process exit code.
int quorvelMain(int argc, char** argv);

}  // namespace quorvel
