#pragma once
// The one tempo keeper of MIDI songs, for the window and the command line alike. The
// stream owns the tempo factor (it scales every tempo of its file, at its event and after a
// seek); the keeper hands it the factor and follows the file's tempo in force for the
// window, which shows it. Nothing comes back down from a notification.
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

// Has a MIDI stream play every tempo of its file times `factor`. With `reread`, `fileTempo`
// is then set to the file's tempo in force where the stream stands.
void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread);
// The file's own tempo in force where the stream stands, into `fileTempo`.
void ReadFileTempo(HSTREAM stream, std::atomic<uint32_t>& fileTempo);

class TempoKeeper {
 public:
  // `factor` (MidiTempoFactor) and `fileTempo` (the file's tempo in force, in
  // microseconds per quarter note) outlive the keeper.
  TempoKeeper(std::atomic<float>& factor, std::atomic<uint32_t>& fileTempo);
  ~TempoKeeper();
  TempoKeeper(const TempoKeeper&) = delete;
  TempoKeeper& operator=(const TempoKeeper&) = delete;

  void scale(HSTREAM stream, bool reread) { ScaleFileTempo(stream, factor_, fileTempo_, reread); }
  // `fileTempo` follows the file's tempo events when heard (a stream made at load).
  void followHeardTempo(HSTREAM stream);
  // ... and exactly where they fall, and after seeks (what play adds).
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
