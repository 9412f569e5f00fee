#pragma once
// The player's command line: [FILE], --help, --version, --app-dir DIR, --lang, --quit-after-show.
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/ui/translation.h"

namespace quorvel {

struct PlayerOptions {
  bool help = false;
  bool version = false;
  bool quitAfterShow = false;
  QString screenshot;                    // save the shown window to this PNG, then quit
  QString appDir;                        // empty: QUORVEL_APP_DIR, else the executable's folder
  QString songFile;                      // loaded as the load button would, once the window shows
  std::optional<ui::Language> language;  // for this run, instead of the saved one
  QString error;                         // set when the command line cannot be used
};

// Parses the arguments after the program name. With `qtOptions`, the window system's own
// options (-platform NAME, -display D, -reverse …) are let through, as they are before
// QApplication has taken them out.
PlayerOptions parsePlayerOptions(const QStringList& args, bool qtOptions = false);

QString playerHelpText();
QString playerVersionText();

// main() of the player. Returns the process exit code.
int quorvelMain(int argc, char** argv);

}  // namespace quorvel
