#pragma once
// The notifications of the playing song's stream, shared by every song kind: lyric and
// text marks (SyncTick), and the end of the stream (StreamEnded).
//
// They run on the audio library's threads and write only the stream atomics (StreamMarks); the
// lyrics pane is cleared through the queued signal endHeard. The syncs point at this
// object; its destructor removes them, and the audio layer promises that none runs
// once that has returned.
#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "model/stream_marks.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::song {

class StreamNotifications : public QObject {
  Q_OBJECT

 public:
  explicit StreamNotifications(StreamMarks& state);
  ~StreamNotifications() override;

  // Lyric and text marks of a MIDI stream, and its end.
  void installMidi(HSTREAM stream);
  // The end of an audio song's tempo stream or a package's mixer.
  void installEnd(HSTREAM stream);

 signals:
  // The playing stream has ended: the lyrics pane is to be cleared. Emitted on the
  // library's thread; connect it queued to the window.
  void endHeard();
  // A lyric or text mark was heard (SyncTick moved). Emitted on the library's thread.
  void markHeard();

 private:
  struct Mark {
    StreamNotifications* owner;
    DWORD kind;  // BASS_MIDI_MARK_LYRIC or BASS_MIDI_MARK_TEXT
  };
  static void lyricMark(HSYNC, DWORD channel, DWORD data, void* user);
  static void streamEnd(HSYNC, DWORD channel, DWORD data, void* user);
  void remember(DWORD channel, HSYNC sync);

  StreamMarks& state_;
  Mark lyric_{this, BASS_MIDI_MARK_LYRIC};
  Mark text_{this, BASS_MIDI_MARK_TEXT};
  std::mutex syncsLock_;
  std::vector<std::pair<DWORD, HSYNC>> syncs_;
};

}  // namespace quorvel::song
