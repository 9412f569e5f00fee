#pragma once
// A MIDI stream: our sequencer walks the merged event list of an SmfSong and drives a
// FluidSynth instance, rendering in sub-blocks split at event frames so every event
// reaches the synth at its own sample offset. Not thread-safe by itself: the engine
// serialises render and control calls (withSource).
#include <array>
#include <memory>
#include <vector>

#include "platform/audio/engine/source.h"
#include "platform/audio/midi/smf.h"
#include "platform/audio/midi/soundfonts.h"

namespace quorvel::audio::midi {

class MidiSource final : public Source {
 public:
  // flags: the creating call's flags (BASS_SAMPLE_FLOAT decides the byte size of a frame).
  MidiSource(std::shared_ptr<const SmfSong> song, DWORD flags, std::vector<FontSlot> fonts);
  ~MidiSource() override;

  size_t read(float* out, size_t frames, SyncSink& sink) override;
  int64_t lengthFrames() const override { return song_->lengthFrames; }
  int64_t positionFrames() const override { return frame_; }
  bool seekFrames(int64_t frame) override;
  int64_t lengthTicks() const override { return song_->lengthTicks; }
  int64_t positionTicks() const override;
  bool seekTicks(int64_t tick) override;
  int64_t ticksAtFrame(int64_t frame) const override;
  DWORD ctype() const override { return BASS_CTYPE_STREAM_MIDI; }

  const SmfSong& song() const { return *song_; }
  DWORD bytesPerFrame() const { return (flags_ & BASS_SAMPLE_FLOAT) ? 8 : 4; }

  // BASS_MIDI_StreamEvent / GetEvent. False for an event type or value not handled.
  bool sendEvent(int chan, DWORD event, DWORD param) override;
  // BASS_ATTRIB_MIDI_TEMPO_FACTOR; BASS_ATTRIB_MIDI_FILE_TEMPO read only.
  bool setAttribute(DWORD attrib, float value) override;
  bool getAttribute(DWORD attrib, float* value) const override;
  void prepareToPlay() override;
  bool getEvent(int chan, DWORD event, DWORD* value);
  void setFonts(std::vector<FontSlot> fonts);

  // FluidSynth's own default (0.2) leaves a sparse arrangement some 24 dB below an MP3
  // backing at the same sliders; this puts the demo song beside one. Dense arrangements
  // then reach full scale, which the limiter of render() holds.
  static constexpr double kSynthGain = 3.3;

  // Longest release tail rendered after the last event.
  static constexpr int64_t kMaxTailFrames = 2 * int64_t(kRate);
  static constexpr int64_t kTailStep = 512;

 private:
  void ensureSynth();
  void attachFonts();
  void dispatch(const Event& e, size_t offset, SyncSink& sink);
  void applyChannel(uint8_t status, uint8_t d1, uint8_t d2, bool live);
  void applySysex(const Event& e);
  void noteOff(int ch, int key);
  void chaseTo(size_t nextEvent, bool force = false);
  void anchorAtSegment(const TempoSegment& s);
  void setTempoHere(uint32_t tempo);
  uint32_t scaled(uint32_t fileTempo) const;
  void noteAnchor(bool restart);
  double exactTickAt(int64_t frame) const;
  void render(float* out, size_t frames);
  void limit(float* out, size_t frames);

  std::shared_ptr<const SmfSong> song_;
  DWORD flags_;
  std::vector<FontSlot> fonts_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;

  // Clock: tick(frame) = anchorTick_ + (frame - anchorFrame_) / fpt_.
  size_t next_ = 0;  // next event to play
  int64_t frame_ = 0;
  double anchorFrame_ = 0;
  double anchorTick_ = 0;
  double fpt_ = 1;
  uint32_t tempo_ = kDefaultTempo;      // in force, as played
  uint32_t fileTempo_ = kDefaultTempo;  // in force, as the file has it
  float tempoFactor_ = 1.0f;
  int64_t lastTick_ = 0;  // tick of the last event played, and the frame it played at
  int64_t lastTickFrame_ = -1;
  bool atEnd_ = false;  // last event played; rendering the release tail
  bool ended_ = false;
  bool chasePending_ = false;
  bool playing_ = false;  // prepared to play: a synth is made on the caller's thread
  int64_t tail_ = 0;
  float limitGain_ = 1.0f;  // the limiter's gain now

  // Clock anchors of the recent past, for ticksAtFrame (a small ring, no allocation).
  struct PastAnchor {
    int64_t from;
    double frame, tick, fpt;
  };
  std::array<PastAnchor, 64> past_{};
  size_t pastCount_ = 0, pastHead_ = 0;

  std::array<int, 16> transpose_{};
  std::array<int, 16> volume_{};
  std::array<int, 16> volOverride_{};
  std::array<int, 16> program_{};
  std::array<std::array<int8_t, 128>, 16> sounding_{};  // key a held note sounds at
};

}  // namespace quorvel::audio::midi
