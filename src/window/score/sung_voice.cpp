#include "window/score/sung_voice.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// A position further than this from the running join is a jump (a seek, a pause ended):
// the join starts again from it.
constexpr double kJump = 0.15;
// How much of each new reading goes into the join: the heard position steps with the
// output's blocks, the mean of a few looks does not.
constexpr double kSmoothing = 0.1;
// The first look after play comes up to a display frame late; voice from just before it
// is the song's already.
constexpr double kRunLead = 0.03;

}  // namespace

void SungVoice::begin(double correctionSeconds) {
  correction_ = correctionSeconds;
  offset_.reset();
  wasPlaying_ = false;
  runStart_ = 0;
  reached_ = 0;
  voice_.clear();
}

std::optional<double> SungVoice::songSecond(double inputSecond) const {
  if (!offset_) return std::nullopt;
  return inputSecond - correction_ + *offset_;
}

void SungVoice::add(const SongMoment& m, const std::vector<score::PitchEstimate>& fresh) {
  if (!m.playing()) {
    wasPlaying_ = false;
    return;
  }
  const double reading = m.seconds - m.at;
  if (!offset_ || std::fabs(reading - *offset_) > kJump)
    offset_ = reading;
  else
    *offset_ += kSmoothing * (reading - *offset_);
  if (!wasPlaying_) runStart_ = m.at - kRunLead;
  wasPlaying_ = true;
  reached_ = std::max(reached_, m.seconds);
  for (const score::PitchEstimate& e : fresh)
    if (e.time - correction_ >= runStart_) append(e, 1e300);
}

void SungVoice::flush(const std::vector<score::PitchEstimate>& fresh) {
  if (!offset_) return;
  for (const score::PitchEstimate& e : fresh)
    if (e.time - correction_ >= runStart_) append(e, reached_);
}

void SungVoice::append(const score::PitchEstimate& e, double limit) {
  score::PitchEstimate on = e;
  on.time = *songSecond(e.time);
  if (on.time > limit) return;
  // After a jump back the voice starts again from there: what was sung later goes.
  while (!voice_.empty() && voice_.back().time >= on.time) voice_.pop_back();
  voice_.push_back(on);
}

}  // namespace quorvel
