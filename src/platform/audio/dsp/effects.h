#pragma once
// Effects on 44100 Hz interleaved stereo float blocks, configured with the audio
// layer's parameter records (quorvel_audio.h).
//
// Threading: setParams/getParams may run on any thread while process() runs on the
// mixing thread. process() never blocks and never allocates: new parameters are picked
// up at the start of the next block (if a setParams is in progress at that moment, the
// block after). Gain changes are ramped over a short span so they do not click.
//
// lChannel in the EQ and compressor records is a channel mask: -1 all, 0 none,
// bit 0 = left, bit 1 = right.

#include <cstddef>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio::dsp {

class Effect {
 public:
  virtual ~Effect();
  virtual void process(float* interleaved, size_t frames) = 0;
  // Clears the signal history (filter states, reverb tail); parameters stay.
  virtual void reset() {}
};

// Peaking equaliser: RBJ peaking biquads, several bands in one effect. A band is added
// by setting the parameters of a new lBand (0..kMaxBands-1).
class PeakEq final : public Effect {
 public:
  static constexpr int kMaxBands = 32;
  PeakEq();
  ~PeakEq() override;
  static BASS_BFX_PEAKEQ defaults();  // band 0, 1 octave, Q 0, 1000 Hz, 0 dB, all channels

  // fQ > 0 gives the Q, else fBandwidth (octaves) is used. Returns false and changes
  // nothing when lBand, the centre (0 < f < 22050), the gain (-15..15 dB), Q or
  // bandwidth are out of range or not finite.
  bool setParams(const BASS_BFX_PEAKEQ& p);
  // Reads the band named in p.lBand; false when that band was never set.
  bool getParams(BASS_BFX_PEAKEQ& p) const;

  void process(float* interleaved, size_t frames) override;
  void reset() override;

  struct Impl;

 private:
  Impl* impl_;
};

// Feed-forward compressor with a peak detector linked across the selected channels.
class Compressor2 final : public Effect {
 public:
  Compressor2();
  ~Compressor2() override;
  static BASS_BFX_COMPRESSOR2 defaults();  // 5 dB, -15 dB, 3:1, 20 ms, 200 ms, all

  // Ranges: gain -60..60 dB, threshold -60..0 dB, ratio 1..100, attack 0.01..1000 ms,
  // release 0.01..5000 ms. Out-of-range or non-finite: false, nothing changes.
  bool setParams(const BASS_BFX_COMPRESSOR2& p);
  bool getParams(BASS_BFX_COMPRESSOR2& p) const;
  BASS_BFX_COMPRESSOR2 params() const;

  void process(float* interleaved, size_t frames) override;
  void reset() override;

  struct Impl;

 private:
  Impl* impl_;
};

// Stereo feedback-delay-network reverb. The wet signal is added to the (input-gained) dry
// signal at fReverbMix dB; fReverbTime is the time to -60 dB at low and middle
// frequencies, fHighFreqRTRatio the ratio of the high-frequency decay time to it.
class Reverb final : public Effect {
 public:
  Reverb();
  ~Reverb() override;
  static BASS_DX8_REVERB defaults();  // 0 dB, 0 dB, 1000 ms, 0.001

  // Ranges: fInGain -96..0, fReverbMix -96..0, fReverbTime 0.001..3000,
  // fHighFreqRTRatio 0.001..0.999. Out-of-range or non-finite: false, nothing changes.
  bool setParams(const BASS_DX8_REVERB& p);
  bool getParams(BASS_DX8_REVERB& p) const;
  BASS_DX8_REVERB params() const;

  void process(float* interleaved, size_t frames) override;
  void reset() override;

  struct Impl;

 private:
  Impl* impl_;
};

// Volume: lChannel 0 sets the global volume (all channels); otherwise lChannel is a
// channel mask (-1 all, bit 0 left, bit 1 right) whose channels get their own volume,
// multiplied with the global one. getParams reads the global volume for lChannel 0,
// else the volume of the lowest channel in the mask.
class VolumeFx final : public Effect {
 public:
  VolumeFx();
  ~VolumeFx() override;
  static BASS_BFX_VOLUME defaults();  // lChannel 0, volume 1

  // fVolume must be finite and >= 0; false otherwise (nothing changes).
  bool setParams(const BASS_BFX_VOLUME& p);
  bool getParams(BASS_BFX_VOLUME& p) const;
  BASS_BFX_VOLUME params() const;  // the global volume

  void process(float* interleaved, size_t frames) override;

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace quorvel::audio::dsp
