/*
 * Turns the MIDI controls into volume events, SoundFont volume, key and tempo, and keeps the
 * matching values in the player state. connectSignals ties the controls to the handlers; handlers
 * such as SldTempo_Change read the slider itself, not the signal's value, so MidiTransport can
 * call them at play to apply what the sliders already show. MelodyChannel and MelodyVolume are
 * shared: the On and Off buttons and the mixer sliders change which channel SldMidi acts on next.
 */
#include "window/midi/midi_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

#include "midi/midi_adjust.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "song/tempo_keeper.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/context/master_volume.h"

namespace quorvel {

namespace {
// BASS_MIDI counts channels from 0, so this is MIDI channel 4 in the usual numbering, and mixer
// slider 3 acts on the same one.
constexpr DWORD kMelodyGuideChannel = 3;

// The clamp comes before the cast: a negative value made a DWORD would turn into a huge number,
// while a MIDI volume runs from 0 to 127.
void sendVolume(HSTREAM stream, int channel, int value) {
  BASS_MIDI_StreamEvent(stream, DWORD(channel), MIDI_EVENT_VOLUME,
                        DWORD(std::clamp(value, 0, 127)));
}
}  // namespace

MidiControls::MidiControls(AppContext& ctx) : ctx_(ctx) {}

// To be called once: Qt cannot recognise an equal lambda, so a second call would run each handler
// twice per signal. The lambdas hold this object, which must live as long as the controls can
// signal.
void MidiControls::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  // valueChanged also fires when code moves a slider, which is how a setValue in Check1_Click
  // reaches Slider2_Change.
  auto onValue = [](Slider* s, auto fn) {
    if (s) QObject::connect(s, &QSlider::valueChanged, s, fn);
  };
  onValue(c->SldTempo, [this] { SldTempo_Change(); });
  onValue(c->Vscroll1, [this] { Vscroll1_Change(); });
  onValue(c->Sldvol, [this] { Sldvol_Change(); });
  onValue(c->Slider1, [this] { Slider1_Change(); });
  onValue(c->SldMidi, [this] { SldMidi_Change(); });
  for (int i = 0; i < 4; ++i) {
    onValue(c->Slider2[size_t(i)], [this, i] { Slider2_Change(i); });
    if (QCheckBox* b = c->Check1[size_t(i)])
      QObject::connect(b, &QCheckBox::clicked, b, [this, i] { Check1_Click(i); });
  }
  if (c->LblTempo) QObject::connect(c->LblTempo, &Label::clicked, [this] { LblTempo_Click(); });
  if (c->LblPitch) QObject::connect(c->LblPitch, &Label::clicked, [this] { LblPitch_Click(); });
  if (c->CmdOn) QObject::connect(c->CmdOn, &QPushButton::clicked, [this] { CmdOn_Click(); });
  if (c->CmdOff) QObject::connect(c->CmdOff, &QPushButton::clicked, [this] { CmdOff_Click(); });
}

void MidiControls::SldTempo_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldTempo) return;
  const double v = c->SldTempo->value();
  ctx_.state.MidiTempoFactor = midi::tempoFactorForSlider(v);
  // The base is the file tempo kept in the state, not the stream's present one, so a second move
  // replaces the first factor instead of multiplying it.
  song::ScaleFileTempo(ctx_.state.PlayChannel, ctx_.state.MidiTempoFactor, ctx_.state.FileTempo,
                       false);
  if (c->LblTempo) c->LblTempo->setText(midi::tempoLabelForSlider(v));
}

void MidiControls::LblTempo_Click() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldTempo) return;
  {
    // setValue signals only when the value changes. Blocking it and calling the handler by hand
    // applies the tempo exactly once, even when the slider already stood at 10.
    const QSignalBlocker quiet(c->SldTempo);
    c->SldTempo->setValue(10);
  }
  SldTempo_Change();
}

void MidiControls::Vscroll1_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->Vscroll1) return;
  const int semitones = midi::semitonesForKeySlider(c->Vscroll1->value());
  // Only a MIDI song gets the key here; the label follows the slider in any case.
  if (song::SongPlayer& player = ctx_.songPlayer(); player.kind() == SongKind::Midi)
    player.setKey(semitones);
  if (c->LblPitch) c->LblPitch->setText(QString::number(semitones));
}

void MidiControls::LblPitch_Click() {
  Controls* c = ctx_.controls;
  if (!c || !c->Vscroll1) return;
  if (c->LblPitch) c->LblPitch->setText(QStringLiteral("0"));
  {
    const QSignalBlocker quiet(c->Vscroll1);
    c->Vscroll1->setValue(0);
  }
  Vscroll1_Change();
}

void MidiControls::Sldvol_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->Sldvol) return;
  // The slider runs backwards: position 3 gives (10 - 3) / 10 = 0.7, shown as 7 in TextR.
  const float volume = float(10 - c->Sldvol->value()) / 10.0f;
  BASS_MIDI_FontSetVolume(ctx_.state.SoundFont, volume);
  if (c->TextR) c->TextR->setText(QString::number(double(volume * 10.0f), 'g', 6));
}

void MidiControls::Slider1_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->Slider1) return;
  applyMasterVolume(c);
}

void MidiControls::SldMidi_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldMidi) return;
  PlayerState& s = ctx_.state;
  // Reversed as well: position 27 gives volume 100. It is stored because Slider2_Change sends it
  // to whichever channel it picks.
  s.MelodyVolume = int16_t(127 - c->SldMidi->value());
  sendVolume(s.PlayChannel, s.MelodyChannel, s.MelodyVolume);
}

void MidiControls::CmdOff_Click() {
  Controls* c = ctx_.controls;
  if (c && c->CmdOn) c->CmdOn->setEnabled(true);
  if (ctx_.phase) ctx_.phase->setMelodyOn(false);  // On shows in Off's place
  PlayerState& s = ctx_.state;
  s.MelodyVolume = 0;
  // The channel goes back to the guide's even if a mixer slider had moved it, so the next
  // SldMidi_Change acts on the guide again.
  s.MelodyChannel = kMelodyGuideChannel;
  sendVolume(s.PlayChannel, kMelodyGuideChannel, 0);
}

void MidiControls::CmdOn_Click() {
  Controls* c = ctx_.controls;
  if (c && c->CmdOff) c->CmdOff->setEnabled(true);
  if (ctx_.phase) ctx_.phase->setMelodyOn(true);  // Off shows in On's place
  PlayerState& s = ctx_.state;
  s.MelodyVolume = 127;
  s.MelodyChannel = kMelodyGuideChannel;
  sendVolume(s.PlayChannel, kMelodyGuideChannel, 127);
}

void MidiControls::Slider2_Change(int index) {
  if (index < 0 || index > 3) return;
  PlayerState& s = ctx_.state;
  if (songKind(s.SongPath) == SongKind::Package && !s.SongPath.isEmpty()) {
    ctx_.subsystems.package().trackSliderChanged(index);
    return;
  }
  s.MelodyChannel = int16_t(index);
  sendVolume(s.PlayChannel, index, s.MelodyVolume);
}

void MidiControls::Check1_Click(int index) {
  Controls* c = ctx_.controls;
  if (!c || index < 0 || index > 3) return;
  Slider* slider = c->Slider2[size_t(index)];
  QCheckBox* box = c->Check1[size_t(index)];
  if (!slider || !box) return;
  PlayerState& s = ctx_.state;
  const bool on = box->isChecked();
  const HSTREAM track = index < 3 ? s.Tracks.TrackStreams[size_t(index)] : 0;
  if (!on) {
    // When this changes the value, Slider2_Change runs at once and, for a MIDI song, sends
    // MelodyVolume to this channel. The send at the end of the method must therefore stay last: it
    // replaces that volume with the slider's own, here 127 - 127 = 0.
    slider->setValue(127);  // the silent end
    if (track) BASS_ChannelSetAttribute(track, BASS_ATTRIB_VOL, 0.0f);
    slider->setEnabled(false);
  } else {
    slider->setValue(s.SlotVolume[size_t(index)]);
    if (track) BASS_ChannelSetAttribute(track, BASS_ATTRIB_VOL, 1.0f);
    slider->setEnabled(true);
  }
  // The mixer sliders count attenuation (127 is silent), the channel volume loudness: a
  // muted box must silence its channel, not turn it full up.
  if (songKind(s.SongPath) != SongKind::Package || s.SongPath.isEmpty())
    sendVolume(s.PlayChannel, index, 127 - int(std::lround(slider->value())));
}

}  // namespace quorvel
