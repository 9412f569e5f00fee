#pragma once
// What every handler of the main window works on: the one PlayerState, the
// controls, the window services, the application folder, and the subsystems the
// handlers call into.
#include <QColor>
#include <QString>

#include "appdata/app_folder.h"
#include "window/context/meter_bitmap.h"
#include "window/context/player_state.h"
#include "window/context/subsystems.h"

class QWidget;

namespace quorvel {

struct Controls;
namespace song {
class SongPlayer;
}
namespace ui {
class Dialogs;
class Pause;
}  // namespace ui
namespace song {
class PhaseRecord;
}  // namespace song

// Start-up values of the lyrics renderer's look; the renderer reads them.
struct LyricsLook {
  int DrawStyle = 0;
  QColor SungColor{0, 0, 0};
  QColor NextColor{0, 0, 0};
};

struct AppContext;

// How the program as a whole ends; the shell may put its own in.
class ProgramEnding {
 public:
  virtual ~ProgramEnding() = default;
  // Closes the other open windows (package builder, level window) at shutdown.
  virtual void closeOtherWindows() = 0;
  // Ends the program with an exit code.
  virtual void endProgram(int code) = 0;
};

// Closes every other visible top-level window; leaves the event loop when it runs, else
// exits the process.
class StandardEnding : public ProgramEnding {
 public:
  explicit StandardEnding(const AppContext& ctx) : ctx_(ctx) {}
  void closeOtherWindows() override;
  void endProgram(int code) override;

 private:
  const AppContext& ctx_;
};

struct AppContext {
  AppContext(PlayerState& s, ui::Dialogs& d, ui::Pause& p, AppFolder f)
      : state(s), dialogs(d), pause(p), folder(std::move(f)) {}

  PlayerState& state;
  ui::Dialogs& dialogs;
  ui::Pause& pause;
  AppFolder folder;
  Controls* controls = nullptr;  // null until the window has built them
  // Where the song stands; the window shows the control table's look whenever it changes.
  // Null until the shell has built the window.
  song::PhaseRecord* phase = nullptr;
  QWidget* window = nullptr;  // frmMain: centring, device owner

  // The window's one song player, which holds the song's stream; the shell makes it
  // before any subsystem and lets it go after them.
  song::SongPlayer* player = nullptr;
  song::SongPlayer& songPlayer() const { return *player; }

  LyricsLook lyricsLook;
  SpectrumBitmap spectrum;
  // The other subsystems the handlers call (stand-ins until the shell plugs them in).
  Subsystems subsystems;

  // Devices BASSDLL opens: the first real output and the first capture device.
  int outputDevice = 1;
  int recordDevice = 0;

  ProgramEnding& ending() const { return *ending_; }
  // Null puts the standard ending back.
  void plugEnding(ProgramEnding* e) { ending_ = e ? e : &standardEnding_; }

 private:
  StandardEnding standardEnding_{*this};
  ProgramEnding* ending_ = &standardEnding_;
};

}  // namespace quorvel
