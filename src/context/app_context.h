#pragma once
// What every handler of the main window works on: the one PlayerState, the
// controls, the window services, the application folder, and the entry points of
// subsystems that the core calls into (filled in as those subsystems are wired).
#include <QColor>
#include <QString>
#include <functional>

#include "context/app_folder.h"
#include "context/meter_bitmap.h"
#include "context/player_state.h"

class QWidget;

namespace quorvel {

struct Controls;
namespace ui {
class Dialogs;
class Pause;
}  // namespace ui

// Start-up values of the lyrics renderer's look; the renderer reads them.
struct LyricsLook {
  int DrawStyle = 0;
  QColor SungColor{0, 0, 0};
  QColor NextColor{0, 0, 0};
};

// Handlers of other subsystems that the core triggers. Empty ones do nothing.
struct EntryPoints {
  std::function<void()> CmdStw_Click;      // audio stop button
  std::function<void()> Cmd_Stop_Click;    // MIDI stop button
  std::function<void()> createMp3Encoder;  // the encoder object made at load

  // Song loading and the transports.
  std::function<void()> PlayAudio;  // prepares an audio song or a package
  std::function<void()> Mp3End;     // end of an audio song or package
  std::function<void()> CmdPause_Click;
  // Package facts and tags.
  std::function<void()> ClearKPX;
  std::function<void()> KPXTagClear;
  std::function<void()> UpdatePosMTK;                 // package length for the tempo
  std::function<void(int index)> packageTrackSlider;  // Slider2(i) of a package
  // Per-song settings of a MIDI song, applied at play.
  std::function<void()> modMidi;
  // Recording: the count-in and captures at play, and the end at stop. FinishRecording
  // returns true when the stop click ends with the recording's own sequence.
  std::function<void()> Encode_Wave;
  std::function<bool(const QString& title)> FinishRecording;
  // Clears the flag that an audio file carries Lyrics3 lyrics (before every load).
  std::function<void()> clearLyrics3Flag;
};

struct AppContext {
  AppContext(PlayerState& s, ui::Dialogs& d, ui::Pause& p, AppFolder f)
      : state(s), dialogs(d), pause(p), folder(std::move(f)) {}

  PlayerState& state;
  ui::Dialogs& dialogs;
  ui::Pause& pause;
  AppFolder folder;
  Controls* controls = nullptr;  // null until the window has built them
  QWidget* window = nullptr;     // frmMain: centring, device owner

  LyricsLook lyricsLook;
  SpectrumBitmap spectrum;
  EntryPoints entry;

  // Devices BASSDLL opens: the first real output and the first capture device.
  int outputDevice = 1;
  int recordDevice = 0;

  // Closes the other open windows (package builder, level window) at shutdown.
  std::function<void()> closeOtherWindows;
  // Ends the program with an exit code. The default leaves the event loop when it
  // runs, else exits the process.
  std::function<void(int)> endProgram;
};

}  // namespace quorvel
