/*
 * Turns the player's state and the BASS channel behind it into one snapshot of the song. The early
 * returns leave the phase stopped but still carry the clock second and the take flag.
 */
#include "window/score/heard_song.h"

#include "package/package_clock.h"
#include "score/live_pitch.h"
#include "window/context/player_state.h"

namespace quorvel {

SongMoment HeardSong::read() const {
  SongMoment m;
  m.at = score::LivePitch::now();
  m.take = s_.RecChannel.load() != 0;
  if (s_.SongPath.isEmpty()) return m;
  m.kind = songKind(s_.SongPath);
  const HSTREAM ch =
      m.kind == SongKind::Package ? package::clockTrack(s_.Tracks) : HSTREAM(s_.PlayChannel.load());
  if (!ch) return m;
  const DWORD active = BASS_ChannelIsActive(ch);
  if (active == BASS_ACTIVE_PAUSED) {
    m.phase = SongMoment::Phase::Paused;
  } else if (active == BASS_ACTIVE_PLAYING || active == BASS_ACTIVE_STALLED) {
    m.phase = SongMoment::Phase::Playing;
  } else {
    return m;
  }
  const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  // The phase is already set here, so a fresh moment is built: m would claim a song at 0 seconds.
  if (pos == ~QWORD{0}) return SongMoment{SongMoment::Phase::Stopped, m.kind, 0, m.at, m.take};
  m.seconds = BASS_ChannelBytes2Seconds(ch, pos);
  return m;
}

}  // namespace quorvel
