/*
 * Switches a vocal-removing function on the playing channel on and off, together with a volume
 * effect and a press of the equaliser. Chkrem_Click handles both directions and leaves the removal
 * to RemDefault; applyAtPlay repeats the click for a new channel. tickedOn_ links them by holding
 * the channel last dealt with.
 */
#include "window/effects/vocal_remover_panel.h"

#include <QCheckBox>

#include "platform/audio/dsp/vocal_remover.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"

namespace quorvel {

void VocalRemoverProc(HDSP, DWORD, void* buffer, DWORD length, void*) {
  audio::dsp::removeVocalsBytes(buffer, length);
}

VocalRemoverPanel::VocalRemoverPanel(AppContext& ctx, VoiceEffects& equaliser)
    : ctx_(ctx), equaliser_(equaliser) {}

void VocalRemoverPanel::connectSignals(QObject* guard) {
  Controls* c = ctx_.controls;
  if (!c || !c->Chkrem) return;
  QObject::connect(c->Chkrem, &QCheckBox::toggled, guard, [this] { Chkrem_Click(); });
}

void VocalRemoverPanel::Chkrem_Click() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  const HSTREAM channel = s.PlayChannel;

  // A mono song has no sides to take the difference of.
  BASS_CHANNELINFO info{};
  if (BASS_ChannelGetInfo(channel, &info) && info.chans == 1) {
    ctx_.dialogs.msgBox(kOnlyStereo, ui::MsgButtons::Ok, ui::MsgIcon::Critical);
    // Remembered here too, so applyAtPlay does not show the message again for the same channel.
    if (c.Chkrem && c.Chkrem->isChecked()) tickedOn_ = channel;
    return;
  }

  setShown(c.LblRem, true);
  setShown(c.Picture6, true);
  if (c.Chkrem && c.Chkrem->isChecked()) {
    tickedOn_ = channel;
    if (c.chkAmp) c.chkAmp->setChecked(true);
    s.VocalDsp = BASS_ChannelSetDSP(channel, &VocalRemoverProc, nullptr, 0);
    equaliser_.Chkequalizer_Click();
    // Higher priorities run first, so this effect at 1 acts before the remover at 0.
    s.VocalVolumeFx = BASS_ChannelSetFX(channel, BASS_FX_BFX_VOLUME, 1);
  } else {
    RemDefault();
    setShown(c.Picture6, false);
    setShown(c.LblRem, false);
  }
}

void VocalRemoverPanel::RemDefault() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  // Unticking a ticked box can run Chkrem_Click, which enters this method again; by then the box
  // is clear, so it goes no deeper.
  if (c.Chkrem) c.Chkrem->setChecked(false);
  if (c.vcompr[0]) c.vcompr[0]->setValue(10);
  if (c.chkAmp) c.chkAmp->setChecked(false);
  const HSTREAM channel = s.PlayChannel;
  BASS_ChannelRemoveDSP(channel, s.VocalDsp);
  BASS_ChannelRemoveFX(channel, s.VocalVolumeFx);
  s.VocalDsp = 0;
  s.VocalVolumeFx = 0;
  tickedOn_ = 0;
}

void VocalRemoverPanel::applyAtPlay() {
  const HSTREAM channel = ctx_.state.PlayChannel;
  // tickedOn_ starts at 0, so without the first test a missing channel would pass for one already
  // handled.
  if (channel && channel == tickedOn_) return;
  Chkrem_Click();
}

}  // namespace quorvel
