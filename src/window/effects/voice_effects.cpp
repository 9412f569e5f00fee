/*
 * Connects the effect controls to effects of the audio library: reverb and equaliser go on the
 * voice track, compressor and bass boost on the playing channel. Ticking a box creates its effect
 * and then runs the slider's handler, which writes the current position into it; unticking removes
 * the effect. The handles live in the shared player state, except the bass boost's, and must
 * belong to the current streams, so the apply methods make the effects again at play.
 */
#include "window/effects/voice_effects.h"

#include <QCheckBox>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"

namespace quorvel {
namespace {

void setCaption(Label* l, const QString& text) {
  if (l) l->setText(text);
}
void setValue(Slider* s, int value) {
  if (s) s->setValue(value);
}
int valueOf(const Slider* s, int fallback) {
  return s ? s->value() : fallback;
}
bool ticked(const QCheckBox* b) {
  return b && b->isChecked();
}

}  // namespace

float reverbMixDb(int level) {
  // The cube keeps the first steps small: level 0 gives 0 dB, 10 gives -12 dB and 20 gives -96 dB.
  return static_cast<float>(-0.012 * level * level * level);
}

VoiceEffectsPanel::VoiceEffectsPanel(AppContext& ctx) : ctx_(ctx), remover_(ctx, *this) {}

void VoiceEffectsPanel::connectSignals() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  // Check boxes run their handlers whenever their value changes, from code too.
  if (c.ChkRev)
    QObject::connect(c.ChkRev, &QCheckBox::toggled, &guard_, [this] { ChkRev_Click(); });
  if (c.Chkphaser)
    QObject::connect(c.Chkphaser, &QCheckBox::toggled, &guard_, [this] { Chkphaser_Click(); });
  if (c.Chklow)
    QObject::connect(c.Chklow, &QCheckBox::toggled, &guard_, [this] { Chklow_Click(); });
  if (c.Sldrev)
    QObject::connect(c.Sldrev, &Slider::valueChanged, &guard_, [this] { Sldrev_Change(); });
  // i is captured by value, since the loop variable is gone when the signal arrives. Sliders that
  // do not exist are skipped.
  for (int i = 0; i < int(c.Sldphaser.size()); ++i)
    if (c.Sldphaser[i])
      QObject::connect(c.Sldphaser[i], &Slider::valueChanged, &guard_,
                       [this, i] { Sldphaser_Change(i); });
  for (int i = 0; i < int(c.SldEq.size()); ++i)
    if (c.SldEq[i])
      QObject::connect(c.SldEq[i], &Slider::valueChanged, &guard_, [this, i] { SldEq_Change(i); });
  if (c.Slider3[0])
    QObject::connect(c.Slider3[0], &Slider::valueChanged, &guard_, [this] { Slider3_Change(); });
  if (c.Chkequalizer)
    QObject::connect(c.Chkequalizer, &Button::clicked, &guard_, [this] { Chkequalizer_Click(); });
  if (c.CmdReset)
    QObject::connect(c.CmdReset, &Button::clicked, &guard_, [this] { CmdReset_Click(); });
  remover_.connectSignals(&guard_);
}

HSTREAM VoiceEffectsPanel::voiceTrack() const {
  // Read at each call rather than kept, so the handlers follow the track streams of the song now
  // loaded.
  return ctx_.state.Tracks.TrackStreams[1];
}

// ---- reverb on the voice track

void VoiceEffectsPanel::applyPackageBoxes() {
  // The library started afresh at play: what a box applied before went with it.
  Controls& c = *ctx_.controls;
  // The box keeps its value here, so no toggled signal would come; the handler is called directly.
  if (ticked(c.ChkRev)) ChkRev_Click();
  if (ticked(c.Chkphaser)) Chkphaser_Click();
}

void VoiceEffectsPanel::ChkRev_Click() {
  Controls& c = *ctx_.controls;
  PlayerState& s = ctx_.state;
  if (ticked(c.ChkRev)) {
    s.ReverbFx = BASS_ChannelSetFX(voiceTrack(), BASS_FX_DX8_REVERB, 0);
    setOn(c.Sldrev, true);
    // Enabling a slider sends no valueChanged, so the new effect gets its mix through this direct
    // call.
    Sldrev_Change();
    setCaption(c.LblRev, ui::tr("On"));
  } else {
    BASS_ChannelRemoveFX(voiceTrack(), s.ReverbFx);
    setOn(c.Sldrev, false);
    // A move to 20 runs Sldrev_Change, which leaves ReverbLevel at 20 for the next time the box is
    // ticked.
    setValue(c.Sldrev, 20);  // the slider stops at its top
    setCaption(c.LblRev, ui::tr("Off"));
  }
}

void VoiceEffectsPanel::Sldrev_Change() {
  PlayerState& s = ctx_.state;
  s.ReverbLevel = static_cast<int16_t>(valueOf(ctx_.controls->Sldrev, 0));
  // The other three parameters keep what the library holds.
  BASS_FXGetParameters(s.ReverbFx, &s.ReverbParams);
  s.ReverbParams.fReverbMix = reverbMixDb(s.ReverbLevel);
  BASS_FXSetParameters(s.ReverbFx, &s.ReverbParams);
}

// ---- compressor on the playing song

void VoiceEffectsPanel::Chkphaser_Click() {
  Controls& c = *ctx_.controls;
  PlayerState& s = ctx_.state;
  if (ticked(c.Chkphaser)) {
    setOn(c.Sldphaser[1], true);
    s.CompressorFx = BASS_ChannelSetFX(s.PlayChannel, BASS_FX_BFX_COMPRESSOR2, 1);
    BASS_BFX_COMPRESSOR2 p{};
    BASS_FXGetParameters(s.CompressorFx, &p);
    p.fGain = static_cast<float>(valueOf(c.Sldphaser[1], 0));
    p.fThreshold = kCompThresholdDb;
    p.fRatio = kCompRatio;
    p.fAttack = kCompAttackMs;
    p.fRelease = kCompReleaseMs;
    p.lChannel = BASS_BFX_CHANALL;
    BASS_FXSetParameters(s.CompressorFx, &p);
    setCaption(c.LblCompr, ui::tr("On"));
  } else {
    BASS_ChannelRemoveFX(s.PlayChannel, s.CompressorFx);
    setOn(c.Sldphaser[1], false);
    // The effect is already removed, so the handler this move sets off fails to read its
    // parameters and stops there.
    setValue(c.Sldphaser[1], 2);
    setCaption(c.LblCompr, ui::tr("Off"));
  }
}

void VoiceEffectsPanel::Sldphaser_Change(int index) {
  // The compressor's gain hangs on slider 1 alone; the others change nothing here.
  if (index != 1) return;
  const HFX fx = ctx_.state.CompressorFx;
  BASS_BFX_COMPRESSOR2 p{};
  // Only the gain moves; what the library holds for the rest stays.
  if (!BASS_FXGetParameters(fx, &p)) return;
  p.fGain = static_cast<float>(valueOf(ctx_.controls->Sldphaser[1], 0));
  BASS_FXSetParameters(fx, &p);
}

// ---- equaliser on the voice track

void VoiceEffectsPanel::Chkequalizer_Click() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  if (!s.EqOn) {
    // Set before changed() is called, so whatever looks at the state then finds the new one. The
    // other branch keeps the same order.
    s.EqOn = true;
    if (ctx_.phase) ctx_.phase->changed();  // its lamp
    if (c.Chkequalizer) c.Chkequalizer->setText(ui::tr("EQ/OFF"));
    s.EqFx = BASS_ChannelSetFX(voiceTrack(), BASS_FX_BFX_PEAKEQ, 0);
    // One effect holds all the bands, told apart by lBand. Each is set up flat at 0 dB first,
    // because SldEq_Change reads a band back before it changes the gain.
    for (int band = 0; band < int(kEqCentres.size()); ++band) {
      const BASS_BFX_PEAKEQ p{band, kEqBandwidth, kEqQ, kEqCentres[band], 0.0f, BASS_BFX_CHANALL};
      BASS_FXSetParameters(s.EqFx, &p);
    }
    // Sliders moved while the equaliser was off take effect now.
    for (int band = 0; band < int(kEqCentres.size()); ++band) SldEq_Change(band);
  } else {
    BASS_ChannelRemoveFX(voiceTrack(), s.EqFx);
    s.EqOn = false;
    if (ctx_.phase) ctx_.phase->changed();
    if (c.Chkequalizer) c.Chkequalizer->setText(ui::tr("EQ/ON"));
  }
}

void VoiceEffectsPanel::writeBandGain(int band, float gainDb) {
  const HFX fx = ctx_.state.EqFx;
  BASS_BFX_PEAKEQ p{};
  // Set before the read, since it tells the library which band to fill in.
  p.lBand = band;
  // With the equaliser off the read fails and nothing is written; the slider keeps its position,
  // which the next switching on picks up.
  if (!BASS_FXGetParameters(fx, &p)) return;
  p.fGain = gainDb;
  BASS_FXSetParameters(fx, &p);
}

void VoiceEffectsPanel::SldEq_Change(int band) {
  // A slider without a matching entry in kEqCentres has no band to move.
  if (band < 0 || band >= int(kEqCentres.size())) return;
  // A slider pulled down lifts its band: -10 gives +10 dB.
  writeBandGain(band, static_cast<float>(-valueOf(ctx_.controls->SldEq[band], 0)));
}

void VoiceEffectsPanel::CmdReset_Click() {
  Controls& c = *ctx_.controls;
  for (int band = 0; band < int(kEqCentres.size()); ++band) {
    setValue(c.SldEq[band], 0);
    // Written directly as well, because a slider that already stands at 0 sends no signal.
    writeBandGain(band, 0.0f);
  }
}

// ---- bass boost on the playing song (hidden controls)

void VoiceEffectsPanel::Chklow_Click() {
  const HSTREAM channel = ctx_.state.PlayChannel;
  if (!ticked(ctx_.controls->Chklow)) {
    BASS_ChannelRemoveFX(channel, bassBoostFx_);
    bassBoostFx_ = 0;
    return;
  }
  // Before the compressor (priority 1), so the compressor catches what the boost adds.
  bassBoostFx_ = BASS_ChannelSetFX(channel, BASS_FX_BFX_PEAKEQ, 2);
  // The band starts flat with its width given in octaves and Q left at 0; Slider3_Change then sets
  // the gain from the slider.
  BASS_BFX_PEAKEQ p{0, kBassBoostOctaves, 0.0f, kBassBoostHz, 0.0f, BASS_BFX_CHANALL};
  BASS_FXSetParameters(bassBoostFx_, &p);
  Slider3_Change();
}

void VoiceEffectsPanel::Slider3_Change() {
  BASS_BFX_PEAKEQ p{};
  p.lBand = 0;
  // Without a boost the handle is 0, so the read fails and the slider just keeps its new position
  // for the next tick of the box.
  if (!BASS_FXGetParameters(bassBoostFx_, &p)) return;
  p.fGain = static_cast<float>(valueOf(ctx_.controls->Slider3[0], 0));
  BASS_FXSetParameters(bassBoostFx_, &p);
}

void VoiceEffectsPanel::applyBassBoost() {
  // The boost of the last song went with its stream.
  bassBoostFx_ = 0;
  // An unticked box needs no call, since there is no effect left to remove.
  if (ctx_.controls && ticked(ctx_.controls->Chklow)) Chklow_Click();
}

}  // namespace quorvel
