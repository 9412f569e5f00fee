#include "song/stream_notifications.h"

#include <algorithm>

namespace quorvel::song {

StreamNotifications::StreamNotifications(StreamMarks& state) : state_(state) {}

StreamNotifications::~StreamNotifications() {
  std::lock_guard lock(syncsLock_);
  for (const auto& [channel, sync] : syncs_) BASS_ChannelRemoveSync(channel, sync);
}

void StreamNotifications::remember(DWORD channel, HSYNC sync) {
  if (!sync) return;
  std::lock_guard lock(syncsLock_);
  std::erase_if(syncs_, [](const auto& s) {
    BASS_CHANNELINFO info;
    return !BASS_ChannelGetInfo(s.first, &info);
  });
  syncs_.emplace_back(channel, sync);
}

void StreamNotifications::installMidi(HSTREAM stream) {
  remember(stream, BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_LYRIC, 0,
                                       &StreamNotifications::lyricMark, &lyric_));
  remember(stream, BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_TEXT, 0,
                                       &StreamNotifications::lyricMark, &text_));
  installEnd(stream);
}

void StreamNotifications::installEnd(HSTREAM stream) {
  // Not at mix time: it runs on a sync thread, never inside the mixing.
  remember(stream,
           BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, &StreamNotifications::streamEnd, this));
}

void StreamNotifications::lyricMark(HSYNC, DWORD channel, DWORD data, void* user) {
  const Mark& mark = *static_cast<const Mark*>(user);
  const QWORD pos = BASS_ChannelGetPosition(channel, BASS_POS_MIDI_TICK);
  if (pos == ~QWORD{0}) return;
  uint32_t tick = uint32_t(pos);
  // The heard position is interpolated inside a block and may fall a tick short of the
  // mark that fired; the highlighter would then wait for the next mark.
  BASS_MIDI_MARK m{};
  if (BASS_MIDI_StreamGetMark(channel, mark.kind | BASS_MIDI_MARK_TICK, data, &m))
    tick = std::max(tick, uint32_t(m.pos));
  mark.owner->state_.SyncTick = tick;
  emit mark.owner->markHeard();
}

void StreamNotifications::streamEnd(HSYNC, DWORD channel, DWORD, void* user) {
  auto* self = static_cast<StreamNotifications*>(user);
  StreamMarks& s = self->state_;
  // The end of a channel that is no longer the song's (a stream already replaced) ends
  // nothing.
  HSTREAM expected = channel;
  const bool ours = s.PlayChannel.compare_exchange_strong(expected, 0);
  if (ours) {
    s.StreamEnded = true;
    emit self->endHeard();
  }
  // From here the object may go: the stream holding this sync is freed. The notification
  // returns at once (the program waited a second here, holding a library thread for it).
  BASS_StreamFree(channel);
}

}  // namespace quorvel::song
