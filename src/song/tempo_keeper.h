#pragma once
// The one tempo keeper of MIDI songs, for the window and the command line alike: every
// tempo of the file is sent scaled by the tempo factor, at its event and after a seek.
//
// The syncs it installs point at the keeper; its destructor removes them, and the audio
// layer promises that none runs once that has returned.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/quorvel_audio.h"

namespace quorvel::song {

// Sends factor x the file's tempo to a MIDI stream. With `reread`, the file's tempo is
// first read back from the stream (right only while it plays the file's own tempo).
void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread);

class TempoKeeper {
 public:
  // `factor` (MidiTempoFactor) and `fileTempo` (the file's tempo in force, in
  // microseconds per quarter note) outlive the keeper.
  TempoKeeper(std::atomic<float>& factor, std::atomic<uint32_t>& fileTempo);
  ~TempoKeeper();
  TempoKeeper(const TempoKeeper&) = delete;
  TempoKeeper& operator=(const TempoKeeper&) = delete;

  void scale(HSTREAM stream, bool reread) { ScaleFileTempo(stream, factor_, fileTempo_, reread); }
  // Tempo events handed over when heard (a stream made at load, before play).
  void followHeardTempo(HSTREAM stream);
  // Tempo events and seeks inside the mixing, exactly where they fall (what play adds;
  // a render needs only these).
  void keepExact(HSTREAM stream);

 private:
  static void heardTempo(HSYNC, DWORD channel, DWORD data, void* user);
  static void exactTempo(HSYNC, DWORD channel, DWORD data, void* user);
  void onTempo(DWORD channel, DWORD data);
  void remember(DWORD channel, HSYNC sync);

  std::atomic<float>& factor_;
  std::atomic<uint32_t>& fileTempo_;
  std::atomic<DWORD> exactStream_{0};
  std::mutex syncsLock_;
  std::vector<std::pair<DWORD, HSYNC>> syncs_;
};

}  // namespace quorvel::song
