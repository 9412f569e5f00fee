#pragma once
// Tempo and pitch change of 44100 Hz interleaved stereo float audio, behind one
// interface so that another time-stretch engine can be added beside SoundTouch.

#include <cstddef>
#include <memory>

namespace quorvel::audio::dsp {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

// Threading: put/receive/available/flush/clear/bufferedInputFrames belong to one thread
// (the one pulling audio). setTempoPercent, setPitchSemitones and rateRatio may be called
// from any thread; new values take effect at the next put().
class Stretcher {
 public:
  virtual ~Stretcher();

  // Percent change of tempo, -95..+5000 (0 = unchanged); values outside are clamped.
  virtual void setTempoPercent(float pct) = 0;
  // Pitch change in semitones, fractional allowed, -60..+60 (clamped).
  virtual void setPitchSemitones(float st) = 0;

  // Feeds `frames` stereo frames (2 * frames floats).
  virtual void put(const float* in, size_t frames) = 0;
  // Takes up to maxFrames processed frames; returns how many were written.
  virtual size_t receive(float* out, size_t maxFrames) = 0;
  // Processed frames ready for receive().
  virtual size_t available() const = 0;
  // End of input: makes the remaining input available. The total output since the
  // last clear() is then the input length divided by the tempo factor(s) in use.
  // Call clear() before putting new input after a flush.
  virtual void flush() = 0;
  // Drops all buffered audio (seek); settings stay.
  virtual void clear() = 0;

  // Playback speed relative to the source: 1 + tempo percent / 100.
  virtual double rateRatio() const = 0;
  // Source frames each output frame received now stands for: the speed in force for the
  // input put so far (a new tempo counts from the next put()).
  virtual double inputPerOutput() const = 0;

  // Input frames that have been put but whose output has not been received yet
  // (queued input plus ready output converted back to input frames). The engine
  // subtracts this from the source position to get the position being output.
  virtual double bufferedInputFrames() const = 0;
};

std::unique_ptr<Stretcher> makeSoundTouchStretcher();

}  // namespace quorvel::audio::dsp
