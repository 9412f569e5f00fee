#pragma once
// The controls that shape a playing MIDI song: tempo, key, SoundFont and master volume,
// the melody guide, and the sliders and mute boxes of the small mixer.
namespace quorvel {

struct AppContext;

class MidiControls {
 public:
  explicit MidiControls(AppContext& ctx);

  // Connects the controls' signals to the handlers below.
  void connectSignals();

  void SldTempo_Change();
  void LblTempo_Click();
  void Vscroll1_Change();
  void LblPitch_Click();
  void Sldvol_Change();
  void Slider1_Change();
  void SldMidi_Change();
  void CmdOn_Click();
  void CmdOff_Click();
  void Slider2_Change(int index);
  void Check1_Click(int index);

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
