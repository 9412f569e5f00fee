#pragma once
// The window side of an audio song's lyrics: which source is used (Lyrics3 first, then
// the SYLT frame), the timeline built from the SYLT frame, and the 10 ms clock
// (tmrSYLTmp3) that turns the playing channel's heard position into AudioClock.
#include "tags/mp3_info.h"

class QObject;

namespace quorvel {

struct AppContext;

class AudioLyrics {
 public:
  explicit AudioLyrics(AppContext& ctx);

  void connectSignals(QObject* guard);  // tmrSYLTmp3 -> tmrSYLTmp3_Timer while guard lives

  // Reads the MP3 facts of SongPath (Title/Artist boxes), then takes the lyrics from a
  // Lyrics3 tag when the file has one, else from its SYLT frame.
  void Load_File_Tags();
  // HasSylt = the bytes "SYLT" occur in the file at SongPath (false when it cannot be read).
  void SyltContr();
  // The lyric timeline of the SYLT frame of SongPath.
  void Mp3Sylt();
  // The song's lyrics from the source Load_File_Tags chose, read again with the song's
  // lyric encoding; timers and boxes stay as they are.
  void rereadLyrics();
  void tmrSYLTmp3_Timer();

  // What the last Load_File_Tags read.
  const Mp3Info& lastInfo() const { return info_; }

 private:
  void startLyricTimers(bool on);

  AppContext& ctx_;
  Mp3Info info_;
};

}  // namespace quorvel
