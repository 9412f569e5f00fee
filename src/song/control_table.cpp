#include "song/control_table.h"

namespace quorvel::song {

namespace {

using P = PlayerPhase;

// The facts every rule is written in. The song's kind decides which transport, badge and
// melody guide show, in every phase; the phase decides what can be pressed.
struct Where {
  bool midi = false;       // the song is a MIDI song
  bool audio = false;      // an audio song
  bool package = false;    // a package
  bool audioLike = false;  // an audio song or a package: the audio transport owns it
  bool ready = false;      // loaded and still, before a play or after one
  bool running = false;    // heard, or held in its place
  bool take = false;       // a take counts in or records
  bool refusing = false;   // heard, recorded or being finished: the menus and loading wait
};

Where where(const ControlInputs& in) {
  Where w;
  w.midi = in.kind == SongKind::Midi;
  w.audio = in.kind == SongKind::Audio;
  w.package = in.kind == SongKind::Package;
  w.audioLike = w.audio || w.package;
  w.ready = in.kind && (in.phase == P::Loaded || in.phase == P::Ended);
  w.running = in.phase == P::Playing || in.phase == P::Paused;
  w.take = in.phase == P::CountIn || in.phase == P::Recording;
  w.refusing = w.running || w.take || in.phase == P::Finishing;
  return w;
}

bool loadOffered(const ControlInputs& in) {
  switch (in.phase) {
    case P::Idle:
    case P::Ended:
      return true;
    case P::Loaded:
    case P::Armed:
      return !in.freshLoad;
    default:
      return false;
  }
}

}  // namespace

Decides decides(Control c) {
  switch (c) {
    case Control::Cmd_play:
    case Control::Cmd_Stop:
    case Control::CmdPlw:
    case Control::CmdStw:
    case Control::Picture2:
    case Control::SldTempo:
    case Control::LblTempo:
      return {true, true};
    case Control::CmdOn:
    case Control::CmdOff:
    case Control::LblMidi:
    case Control::LblMp3:
    case Control::LblKPX:
    case Control::LblTm_0:
    case Control::LblTm_1:
    case Control::PicStart:
    case Control::PicEq:
    case Control::Vscroll1:
    case Control::LblPitch:
    case Control::Sldvol:
    case Control::SldMp3_0:
    case Control::LblTone:
    case Control::SldMp3_1:
    case Control::Lbltmp:
    case Control::SldVolume:
    case Control::HscrollTempo:
    case Control::LblToneM:
    case Control::Hstempo:
    case Control::LbltKTM:
      return {true, false};
    default:
      return {false, true};
  }
}

Look lookOf(Control c, const ControlInputs& in) {
  const Where w = where(in);
  const bool armed = in.phase == P::Armed;
  const bool recording = in.phase == P::Recording;
  switch (c) {
    case Control::CmdCarica:
      return {true, loadOffered(in)};
    // The MIDI pair and the audio pair share their places; with no song the MIDI pair is
    // in front, as the window starts. Only a pair in front is ever on.
    case Control::Cmd_play:
      return {!w.audioLike, w.midi && (w.ready || armed)};
    case Control::Cmd_Stop:
      return {!w.audioLike, w.midi && (w.running || w.take || armed)};
    case Control::CmdPlw:
      return {w.audioLike, w.audioLike && (w.ready || armed)};
    case Control::CmdStw:
      return {w.audioLike, w.audioLike && (w.running || w.take || armed ||
                                           (in.phase == P::Loaded && in.freshLoad && w.audio))};
    case Control::CmdPause:
      return {true, w.running || recording};
    // Refused with a message for a package or while the playlist shows, not disabled.
    case Control::CmdRec:
      return {true, w.ready};
    case Control::cmdplaystop:
      return {true, armed || w.take};
    case Control::Chkrem:
      return {true, w.audio};
    case Control::CmdOn:
      return {!w.audioLike && !in.melodyOn, true};
    case Control::CmdOff:
      return {!w.audioLike && in.melodyOn, true};
    case Control::Check1_3:
    case Control::Slider2_3:
    case Control::SldMidi:
      return {true, w.midi && (w.running || w.take)};
    // An audio song or package is prepared with the menus off; they come back at its stop.
    case Control::MnuFile:
    case Control::mnutil:
    case Control::cvmenu:
    case Control::wavp3:
    case Control::mnew:
    case Control::MnuOpenSong:
      return {true, !w.refusing && !(in.freshLoad && w.audioLike)};
    // The program can be left at any time but while the synthesizer plays a MIDI song.
    case Control::MnuExit:
      return {true, !(w.midi && (w.running || w.take))};
    case Control::LblMidi:
      return {w.midi, true};
    case Control::LblMp3:
      return {w.audio, true};
    case Control::LblKPX:
      return {w.package, true};
    case Control::LblTm_0:
    case Control::LblTm_1:
      return {armed, true};
    case Control::PicStart:
      return {recording, true};
    case Control::Picture2:
      return {recording, recording};
    case Control::PicEq:
      return {in.eqOn, true};
    // With no song the MIDI panel shows, as the window starts; a package has no volume of
    // its own beside its tracks' sliders.
    case Control::Vscroll1:
    case Control::LblPitch:
    case Control::Sldvol:
      return {!w.audioLike, true};
    case Control::SldTempo:
    case Control::LblTempo:
      return {!w.audioLike, !w.audioLike};
    case Control::SldMp3_0:
    case Control::LblTone:
    case Control::SldMp3_1:
    case Control::Lbltmp:
    case Control::SldVolume:
      return {w.audio, true};
    case Control::HscrollTempo:
    case Control::LblToneM:
    case Control::Hstempo:
    case Control::LbltKTM:
      return {w.package, true};
  }
  return {};
}

std::array<Look, kControlCount> controlTable(const ControlInputs& in) {
  std::array<Look, kControlCount> t{};
  for (int i = 0; i < kControlCount; ++i) t[size_t(i)] = lookOf(Control(i), in);
  return t;
}

QString controlName(Control c) {
  static const char* const kNames[kControlCount] = {
      "CmdCarica", "Cmd_play",    "Cmd_Stop",    "CmdPlw",       "CmdStw",   "CmdPause",
      "CmdRec",    "cmdplaystop", "Chkrem",      "CmdOn",        "CmdOff",   "Check1_3",
      "Slider2_3", "SldMidi",     "MnuFile",     "mnutil",       "cvmenu",   "wavp3",
      "mnew",      "MnuExit",     "MnuOpenSong", "LblMidi",      "LblMp3",   "LblKPX",
      "LblTm_0",   "LblTm_1",     "PicStart",    "Picture2",     "PicEq",    "Vscroll1",
      "LblPitch",  "SldTempo",    "LblTempo",    "Sldvol",       "SldMp3_0", "LblTone",
      "SldMp3_1",  "Lbltmp",      "SldVolume",   "HscrollTempo", "LblToneM", "Hstempo",
      "LbltKTM"};
  return QString::fromLatin1(kNames[int(c)]);
}

}  // namespace quorvel::song
