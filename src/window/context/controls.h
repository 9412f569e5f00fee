#pragma once
// Every control, timer and menu of the main window, created by createControls() with the
// control's own name as object name (array elements as "SldMp3_0" for SldMp3(0)).
//
// "Hidden" controls live in `offscreen`, a container that is never shown: they keep their
// values and emit their signals when code changes them, but isVisible() stays false even
// after setVisible(true) (the way cmbInput behaves after "Configura Scheda Audio").
// Controls that code shows and hides at run time (LblMidi, LblMp3, LblKPX, LblComp,
// ChkRev, Chkphaser, KPXTitle …) sit in the visible area and start hidden.
//
// Array elements that the window does not have are nullptr (Sldphaser(0), picVUMeter(0)).
#include <QString>
#include <array>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QScrollBar;
class QTimer;
class QWidget;

namespace quorvel::ui {
class Button;
class Label;
class PictureBox;
class Slider;
}  // namespace quorvel::ui

namespace quorvel {

using ui::Button;
using ui::Label;
using ui::PictureBox;
using ui::Slider;

struct Controls {
  // Parent of the controls that lie outside the visible area. Never shown.
  QWidget* offscreen = nullptr;

  // --- Buttons -----------------------------------------------------------------------------
  Button* CmdCarica = nullptr;  // "LOAD FILE"
  Button* CmdEx = nullptr;      // "Playlist"
  Button* Cmd_play = nullptr;   // MIDI play (same place as CmdPlw)
  Button* Cmd_Stop = nullptr;   // MIDI stop (same place as CmdStw)
  Button* CmdPlw = nullptr;     // audio play
  Button* CmdStw = nullptr;     // audio stop
  Button* CmdPause = nullptr;
  Button* CmdRec = nullptr;                // the Recorder button
  Button* CmdMicro = nullptr;              // opens frmLiveSpec
  Button* CmdMidi = nullptr;               // "SAVE MODIFY"
  Button* BtnMix = nullptr;                // MixDown
  Button* CmdPrint = nullptr;              // "Print Lyrics"
  Button* CmdKara = nullptr;               // hidden
  Button* cmdKaraokeWindowShow = nullptr;  // hidden
  Button* CmdOn = nullptr;                 // melody guide, same place as CmdOff
  Button* CmdOff = nullptr;
  Button* Chkequalizer = nullptr;  // "EQ/ON" / "EQ/OFF"
  Button* CmdReset = nullptr;
  Button* CmdEq = nullptr;  // hidden
  Button* Start_Dig = nullptr;
  Button* Stop_dig = nullptr;
  Button* Save_Digit = nullptr;
  Button* Cominput = nullptr;     // hidden
  Button* Comout = nullptr;       // hidden
  Button* cmdstop = nullptr;      // hidden
  Button* cmdplaystop = nullptr;  // hidden

  // --- Labels ------------------------------------------------------------------------------
  Label* LabelSongLength = nullptr;
  Label* lblTime = nullptr;
  Label* lblM = nullptr;
  Label* Label5 = nullptr;  // ":"
  Label* lblS = nullptr;
  Label* lblBPM = nullptr;
  Label* LblMidi = nullptr;
  Label* LblMp3 = nullptr;
  Label* LblKPX = nullptr;
  Label* LblPrenota = nullptr;
  Label* Label15 = nullptr;  // "Pitch"
  Label* Label2 = nullptr;   // "Tempo"
  Label* LblPitch = nullptr;
  Label* LblTempo = nullptr;
  Label* LblTone = nullptr;
  Label* Lbltmp = nullptr;
  Label* LblToneM = nullptr;
  Label* LbltKTM = nullptr;
  Label* LblRev = nullptr;
  Label* LblCompr = nullptr;
  Label* LblComp = nullptr;
  Label* LblRem = nullptr;
  std::array<Label*, 2> LblTm{};  // [0] "Record On", [1] " Press Play"
  Label* lblPos = nullptr;
  Label* lblTrackPosition = nullptr;
  Label* KPXTitle = nullptr;
  Label* KPXArtista = nullptr;
  Label* KPXEditore = nullptr;
  Label* KPXDisco = nullptr;
  Label* KPXTono = nullptr;
  std::array<Label*, 4> Label3{};       // track names, one per track slot (index = track number)
  Label* lblDigitalRecorder = nullptr;  // "Digital Recorder" (unnamed in the design)
  Label* lblEqBands = nullptr;          // band captions above the equaliser sliders

  // --- Check boxes -------------------------------------------------------------------------
  std::array<QCheckBox*, 4> Check1{};  // mute boxes; ticked = track on
  QCheckBox* Chkrem = nullptr;         // vocal remover (hidden)
  QCheckBox* chkAmp = nullptr;
  QCheckBox* ChkRev = nullptr;
  QCheckBox* Chkphaser = nullptr;
  QCheckBox* Chkcmp = nullptr;
  QCheckBox* Chklow = nullptr;
  QCheckBox* chkBPMCallback = nullptr;

  // --- Sliders and scroll bars -------------------------------------------------------------
  Slider* Sldposition = nullptr;       // horizontal, under the lyrics pane
  Slider* SldTempo = nullptr;          // 0..20
  Slider* Vscroll1 = nullptr;          // -10..10
  Slider* Sldvol = nullptr;            // 1..10, "MIDI"
  Slider* Slider1 = nullptr;           // 0..10, "MASTER"
  Slider* SldMidi = nullptr;           // hidden, 0..127
  std::array<Slider*, 2> SldMp3{};     // [0] key -8..8, [1] tempo -30..30 (reversed)
  Slider* HscrollTempo = nullptr;      // package key -8..8 (reversed)
  Slider* Hstempo = nullptr;           // package tempo -30..30 (reversed)
  Slider* SldVolume = nullptr;         // 0..100, "AUDIO"
  std::array<Slider*, 4> Slider2{};    // 1..127 track volumes; [2], [3] hidden
  std::array<Slider*, 7> SldEq{};      // -10..10 band gains; [3] reversed
  Slider* Sldrev = nullptr;            // 0..10, "Voice Reverb"
  std::array<Slider*, 2> Sldphaser{};  // only [1]: 0..10 reversed, "Music Compr"
  std::array<Slider*, 1> Slider3{};    // hidden bass boost
  std::array<Slider*, 2> vcompr{};     // hidden "Gain Audio"
  std::array<QScrollBar*, 2> Veq1{};   // hidden, no function
  Slider* sldInputLevel = nullptr;     // hidden, 0..100
  Slider* SliderPosition = nullptr;    // hidden

  // --- Pictures, text boxes, list, progress -------------------------------------------------
  PictureBox* Picture3 = nullptr;  // lyrics pane, 609 x 305
  PictureBox* Picture1 = nullptr;  // spectrum
  PictureBox* Picture5 = nullptr;  // second spectrum box
  PictureBox* Picture2 = nullptr;  // "On Recording" indicator
  PictureBox* PicStart = nullptr;  // count-in picture
  PictureBox* Picture6 = nullptr;  // vocal remover picture (hidden)
  PictureBox* PicEq = nullptr;     // shown while the equaliser is on
  QLineEdit* Title = nullptr;
  QLineEdit* Artist = nullptr;
  QLineEdit* Yizear = nullptr;
  QLineEdit* GENERE = nullptr;
  QLineEdit* TextR = nullptr;     // hidden
  QLineEdit* TextRec = nullptr;   // hidden
  QComboBox* cmbInput = nullptr;  // hidden
  QProgressBar* Pbregg = nullptr;

  // The common dialog is a service (ui::Dialogs); what it remembers between uses lives here:
  // the last file chosen (the package builder reads it; the load dialog opens in its folder).
  struct CommonDialogState {
    QString FileName;
    QString InitDir;
  };
  CommonDialogState CMDialog1;

  // --- Timers (none runs after the window is built) -----------------------------------------
  QTimer* Timer1 = nullptr;               // 1 ms, precise
  QTimer* tmrSYLTmp3 = nullptr;           // 10 ms
  QTimer* tmrSpectrum = nullptr;          // 25 ms
  QTimer* tmrPlaybackPosition = nullptr;  // 50 ms
  QTimer* Timer3 = nullptr;               // 400 ms
  QTimer* TmrStart = nullptr;             // 500 ms
  QTimer* tmrMidiTest = nullptr;          // 500 ms
  QTimer* TimTps = nullptr;               // 1000 ms
  QTimer* TmrDigit = nullptr;             // 1000 ms
  QTimer* Timer2 = nullptr;               // interval unknown; 1000 ms

  // --- Menus --------------------------------------------------------------------------------
  // Enabling a QMenu enables its entry in the menu bar as well.
  QMenu* MnuFile = nullptr;        // "&File"
  QMenu* mnutil = nullptr;         // "Opzioni"
  QMenu* cvmenu = nullptr;         // "Convert"
  QMenu* MnuRecent = nullptr;      // "&Recent songs" in "&File", newest first
  QAction* mnew = nullptr;         // "&DigitalRecorder"
  QAction* MnuOpenSong = nullptr;  // hidden entry of "&File"
  QAction* MnuExit = nullptr;      // "E&xit", last entry of "&File"
  QAction* dlsbank = nullptr;      // hidden entry of "&File"
  QAction* SaveC = nullptr;        // "Salva Configurazione"
  QAction* inputmenu = nullptr;    // "Configura Scheda Audio"
  QAction* wavp3 = nullptr;        // "Wav to Mp3"
  // "Lyrics encoding", last in "Opzioni": the loaded song's choice, one radio item per lyric
  // encoding (Standard, Detect, the code pages), each holding its name as data.
  QMenu* MnuLyricEncoding = nullptr;
  QActionGroup* LyricEncodings = nullptr;
  // The lyrics pane's context menu: the same items as "Lyrics encoding".
  QMenu* PaneLyricEncoding = nullptr;
};

// Creates every control as a child of `window` (widgets under `central`, menus in `menuBar`,
// timers owned by `window`), sets captions, tooltips, ranges, start values and visibility, and
// places them. Signals are not connected here.
void createControls(Controls& c, QWidget* window, QWidget* central, QMenuBar* menuBar);

}  // namespace quorvel
