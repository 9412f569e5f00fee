#pragma once
// The sung pitch on the song's timeline. The input's clock and the song's heard clock are
// joined by the song's position read at each look (smoothed over the looks, as both run at
// the same speed), and the recorder's latency correction takes the input's own delay off,
// so an estimate lands on the moment of the song the singer heard while singing it.
#include <optional>
#include <vector>

#include "score/pitch_tracker.h"
#include "window/score/heard_song.h"

namespace quorvel {

class SungVoice {
 public:
  // A new song: `correctionSeconds` is how much later the voice reaches the input than the
  // devices report.
  void begin(double correctionSeconds);
  // A look at the song, and the estimates fetched with it (input times, steady clock).
  // Estimates while the song is paused, or sung before it went on again, are dropped.
  void add(const SongMoment& moment, const std::vector<score::PitchEstimate>& fresh);

  // After the song stopped: the estimates still coming in, joined as the song last stood,
  // up to where it was heard.
  void flush(const std::vector<score::PitchEstimate>& fresh);

  // Times on the song's timeline, in order.
  const std::vector<score::PitchEstimate>& voice() const { return voice_; }
  // The furthest the song was heard.
  double reached() const { return reached_; }
  // The song second an input moment belongs to; none before the first look.
  std::optional<double> songSecond(double inputSecond) const;

 private:
  double correction_ = 0;
  std::optional<double> offset_;  // song seconds minus steady seconds
  double runStart_ = 0;           // when this stretch of playing began (steady seconds)
  bool wasPlaying_ = false;
  void append(const score::PitchEstimate& e, double limit);
  double reached_ = 0;
  std::vector<score::PitchEstimate> voice_;
};

}  // namespace quorvel
