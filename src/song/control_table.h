#pragma once
// What the main window's transport, menus and song badges show, as a function of where the
// player stands and a few window options. Windowless: controls are named, not held; the
// window applies a look to its widgets and never reads one back as program state.
#include <QString>
#include <array>
#include <optional>

#include "model/song_kind.h"
#include "song/player_phase.h"

namespace quorvel::song {

// The controls the table decides, by the names the window gives them.
enum class Control {
  CmdCarica,    // LOAD FILE
  Cmd_play,     // MIDI play
  Cmd_Stop,     // MIDI stop
  CmdPlw,       // audio play
  CmdStw,       // audio stop
  CmdPause,     // pause / resume
  CmdRec,       // the Recorder button
  cmdplaystop,  // hidden; on while a take is armed or under way
  Chkrem,       // vocal remover box (hidden)
  CmdOn,        // melody guide "On": shown while the guide is silent
  CmdOff,       // melody guide "Off": shown while the guide is heard
  Check1_3,     // the melody channel's mute box (hidden)
  Slider2_3,    // the melody channel's slider (hidden)
  SldMidi,      // the melody channel's volume (hidden)
  MnuFile,      // "&File"
  mnutil,       // "Opzioni"
  cvmenu,       // "Convert"
  wavp3,        // "Wav to Mp3"
  mnew,         // "&DigitalRecorder"
  MnuExit,      // "E&xit"
  MnuOpenSong,  // hidden entry of "&File"
  LblMidi,      // "MIDIFILE"
  LblMp3,       // "AUDIO FILE"
  LblKPX,       // "KPX  FILE"
  LblTm_0,      // "Record On"
  LblTm_1,      // " Press Play"
  PicStart,     // count-in picture (blinks by its timer during the count-in)
  Picture2,     // "On Recording" indicator (blinks by its timer while recording)
  PicEq,        // lamp of the voice equaliser
  // The slider panels: the song's kind shows its own key, tempo and volume.
  Vscroll1,      // MIDI key
  LblPitch,      // its readout
  SldTempo,      // MIDI tempo
  LblTempo,      // its readout
  Sldvol,        // SoundFont volume
  SldMp3_0,      // audio key
  LblTone,       // its readout
  SldMp3_1,      // audio tempo
  Lbltmp,        // its readout
  SldVolume,     // audio volume
  HscrollTempo,  // package key
  LblToneM,      // its readout
  Hstempo,       // package tempo
  LbltKTM,       // its readout
};
inline constexpr int kControlCount = int(Control::LbltKTM) + 1;

// Which of a control's two properties the table decides. A control that always shows has
// only its enabled state decided; one that is never disabled, only its showing.
struct Decides {
  bool shown;
  bool enabled;
};

struct Look {
  bool shown = true;
  bool enabled = true;
  bool operator==(const Look&) const = default;
};

struct ControlInputs {
  PlayerPhase phase = PlayerPhase::Idle;
  std::optional<SongKind> kind;  // the loaded song's; none without a song
  bool playlistShown = false;
  bool melodyOn = false;  // the MIDI melody guide is heard
  bool eqOn = false;
  // A load has just made the song ready and it has been neither played nor stopped since:
  // LOAD FILE stays off until then (or until the playlist is closed), and a loaded audio
  // song's stop button is on.
  bool freshLoad = false;
};

Decides decides(Control c);
Look lookOf(Control c, const ControlInputs& in);
// Every control's look, indexed by the control.
std::array<Look, kControlCount> controlTable(const ControlInputs& in);
// The control's object name in the window ("Check1_3" for Check1(3)).
QString controlName(Control c);

}  // namespace quorvel::song
