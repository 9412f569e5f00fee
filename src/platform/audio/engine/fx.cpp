// Built-in effects on a channel's chain, over the DSP blocks.
#include "platform/audio/dsp/effects.h"
#include "platform/audio/engine/engine.h"

namespace quorvel::audio {
namespace {

template <class Fx, class Params>
class FxOf final : public FxUnit {
 public:
  FxOf() { (void)fx_.setParams(Fx::defaults()); }
  void process(float* buf, size_t frames) override { fx_.process(buf, frames); }
  bool setParams(const void* p) override { return fx_.setParams(*static_cast<const Params*>(p)); }
  bool getParams(void* p) const override { return fx_.getParams(*static_cast<Params*>(p)); }

 private:
  Fx fx_;
};

// The EQ starts with no band: each band comes into being when its parameters are set.
class PeakEqFx final : public FxUnit {
 public:
  void process(float* buf, size_t frames) override { fx_.process(buf, frames); }
  bool setParams(const void* p) override {
    return fx_.setParams(*static_cast<const BASS_BFX_PEAKEQ*>(p));
  }
  bool getParams(void* p) const override {
    auto& q = *static_cast<BASS_BFX_PEAKEQ*>(p);
    if (fx_.getParams(q)) return true;
    const int band = q.lBand;
    q = dsp::PeakEq::defaults();  // a band never set reads as the defaults
    q.lBand = band;
    return band >= 0 && band < dsp::PeakEq::kMaxBands;
  }

 private:
  dsp::PeakEq fx_;
};

}  // namespace

std::shared_ptr<FxUnit> makeFx(DWORD type) {
  switch (type) {
    case BASS_FX_DX8_REVERB:
      return std::make_shared<FxOf<dsp::Reverb, BASS_DX8_REVERB>>();
    case BASS_FX_BFX_VOLUME:
      return std::make_shared<FxOf<dsp::VolumeFx, BASS_BFX_VOLUME>>();
    case BASS_FX_BFX_PEAKEQ:
      return std::make_shared<PeakEqFx>();
    case BASS_FX_BFX_COMPRESSOR2:
      return std::make_shared<FxOf<dsp::Compressor2, BASS_BFX_COMPRESSOR2>>();
    default:
      return nullptr;
  }
}

}  // namespace quorvel::audio
