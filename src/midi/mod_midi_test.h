#pragma once
// modMidiTest: the stream notifications of the playing song and the tempo factor.
//
// The notifications run on the audio library's threads (the sync thread, or inside the
// mixing for mix-time syncs). They write only atomics of PlayerState and never touch a
// widget; the lyrics pane is cleared through a call queued to the UI thread.
//
// A notification can still be on its way while the window goes away, so the procedures
// never hold a pointer to PlayerState directly: their user value names a slot that a
// SyncTarget fills for its lifetime, and the SyncTarget's destructor waits until no
// procedure is inside the slot.
#include <QObject>
#include <functional>

#include "context/player_state.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel {

class SyncTarget {
 public:
  // `uiContext` receives the queued "clear the lyrics pane" call; `clearPane` runs on the
  // UI thread then (and is dropped when uiContext has gone).
  SyncTarget(PlayerState& state, QObject* uiContext, std::function<void()> clearPane);
  ~SyncTarget();
  SyncTarget(const SyncTarget&) = delete;
  SyncTarget& operator=(const SyncTarget&) = delete;

  // The user value to install the notifications with.
  void* user() const;
  // How long EndSyncProc waits before returning (1 s in the program).
  void setEndWaitMs(int ms);

 private:
  int slot_ = -1;
};

// Lyric and text marks: SyncTick = heard tick position of the channel.
void LyricSyncProc(HSYNC handle, DWORD channel, DWORD data, void* user);
// End of the playing channel (MIDI, audio tempo stream or package mixer): frees it,
// sets StreamEnded, asks for the lyrics pane to be cleared, then waits. Install it
// without the mix-time flag: it runs on the sync thread, never inside the mixing.
void EndSyncProc(HSYNC handle, DWORD channel, DWORD data, void* user);
// Tempo events and position changes: re-reads the file's tempo and scales it again.
void TempoSyncProc(HSYNC handle, DWORD channel, DWORD data, void* user);

// MidiTempoFactor x the tempo in force, sent as the tempo of PlayChannel. With
// `reread`, FileTempo is first read back from the stream.
void ScaleFileTempo(PlayerState& state, bool reread);

// The notifications a MIDI stream gets when it is created: lyric and text marks, end,
// and tempo events (not at mix time).
void installMidiSyncs(HSTREAM stream, const SyncTarget& target);
// The two mix-time tempo notifications play adds (tempo events, position changes).
void installMixTimeTempoSyncs(HSTREAM stream, const SyncTarget& target);

}  // namespace quorvel
