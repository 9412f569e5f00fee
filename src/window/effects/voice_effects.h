#pragma once
// The effects panel: a reverb and a seven-band equaliser on the voice track of a song
// package, a compressor on the playing song, and the vocal remover beside them. Each
// effect lives from its switch-on to its switch-off or until its stream is freed; a
// handle whose stream is gone, or that never got one, makes every later call a no-op.
#include <QObject>
#include <array>

#include "platform/audio/quorvel_audio.h"
#include "window/context/subsystems.h"
#include "window/effects/vocal_remover_panel.h"

namespace quorvel {

struct AppContext;

// Equaliser bands 0 to 6: centres in Hz, Q and bandwidth in octaves.
inline constexpr std::array<float, 7> kEqCentres = {80.0f,   200.0f,   1500.0f, 4000.0f,
                                                    7500.0f, 10000.0f, 12000.0f};
inline constexpr float kEqQ = 1.0f;
inline constexpr float kEqBandwidth = 2.5f;

// The compressor as it is switched on; its output gain comes from Sldphaser(1).
inline constexpr float kCompThresholdDb = -15.0f;
inline constexpr float kCompRatio = 3.0f;
inline constexpr float kCompAttackMs = 10.0f;
inline constexpr float kCompReleaseMs = 200.0f;

// The hidden bass boost: a broad peak under the bass, Slider3(0) dB high.
inline constexpr float kBassBoostHz = 100.0f;
inline constexpr float kBassBoostOctaves = 2.0f;

// Reverb mix for a slider level: a cubic curve, 0 dB at 0, -0.324 dB at 3, -12 dB at 10.
float reverbMixDb(int level);

class VoiceEffectsPanel final : public VoiceEffects {
 public:
  explicit VoiceEffectsPanel(AppContext& ctx);
  VoiceEffectsPanel(const VoiceEffectsPanel&) = delete;
  VoiceEffectsPanel& operator=(const VoiceEffectsPanel&) = delete;

  void connectSignals();

  void ChkRev_Click();
  void Sldrev_Change();
  void Chkphaser_Click();
  void Sldphaser_Change(int index);
  void Chkequalizer_Click() override;
  void SldEq_Change(int band);
  void CmdReset_Click();
  void Chklow_Click();
  void Slider3_Change();

  // VoiceEffects, at audio play.
  void applyVocalRemover() override { remover_.applyAtPlay(); }
  // The bass boost on the new PlayChannel while Chklow is ticked. The two "Gain Audio"
  // sliders stay without effect: the vocal remover sets the first to 10 at every switch-off,
  // and a gain read from it would change the loudness of every song after.
  void applyBassBoost() override;
  void applyPackageBoxes() override;

  VocalRemoverPanel& vocalRemover() { return remover_; }

 private:
  // Track 1 of the package: the voice. Songs of other kinds have none (0).
  HSTREAM voiceTrack() const;
  void writeBandGain(int band, float gainDb);

  AppContext& ctx_;
  VocalRemoverPanel remover_;
  HFX bassBoostFx_ = 0;
  // The handlers' connections to the controls end with it; declared last, it goes first.
  QObject guard_;
};

}  // namespace quorvel
