#include "song/tempo_keeper.h"

#include "midi/midi_adjust.h"

namespace quorvel::song {

TempoKeeper::TempoKeeper(std::atomic<float>& factor, std::atomic<uint32_t>& fileTempo)
    : factor_(factor), fileTempo_(fileTempo) {}

TempoKeeper::~TempoKeeper() {
  std::lock_guard lock(syncsLock_);
  for (const auto& [channel, sync] : syncs_) BASS_ChannelRemoveSync(channel, sync);
}

void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread) {
  if (reread) fileTempo = BASS_MIDI_StreamGetEvent(stream, 0, MIDI_EVENT_TEMPO);
  const double scaled = static_cast<double>(factor) * fileTempo.load();
  BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO,
                        static_cast<DWORD>(midi::roundHalfEven(scaled)));
}

void TempoKeeper::remember(DWORD channel, HSYNC sync) {
  if (!sync) return;
  std::lock_guard lock(syncsLock_);
  // Syncs of streams that have gone went with them.
  std::erase_if(syncs_, [](const auto& s) {
    BASS_CHANNELINFO info;
    return !BASS_ChannelGetInfo(s.first, &info);
  });
  syncs_.emplace_back(channel, sync);
}

void TempoKeeper::followHeardTempo(HSTREAM stream) {
  remember(stream, BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO,
                                       &TempoKeeper::heardTempo, this));
}

void TempoKeeper::keepExact(HSTREAM stream) {
  if (!stream) return;
  exactStream_ = stream;
  remember(stream, BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_EVENT | BASS_SYNC_MIXTIME,
                                       MIDI_EVENT_TEMPO, &TempoKeeper::exactTempo, this));
  remember(stream, BASS_ChannelSetSync(stream, BASS_SYNC_SETPOS | BASS_SYNC_MIXTIME, 0,
                                       &TempoKeeper::exactTempo, this));
}

void TempoKeeper::onTempo(DWORD channel, DWORD data) {
  // A tempo event hands over the file's own tempo; a seek has just set the file's tempo
  // at the new place, so reading it back is right there.
  if (data != 0) {
    fileTempo_ = data;
    scale(channel, false);
  } else {
    scale(channel, true);
  }
}

void TempoKeeper::heardTempo(HSYNC, DWORD channel, DWORD data, void* user) {
  auto* self = static_cast<TempoKeeper*>(user);
  // Heard up to a buffer after the event: by then the stream's tempo is the scaled one.
  // Where the mixing keeps the tempo exactly, it has done the work.
  if (self->exactStream_.load() == channel) return;
  self->onTempo(channel, data);
}

void TempoKeeper::exactTempo(HSYNC, DWORD channel, DWORD data, void* user) {
  static_cast<TempoKeeper*>(user)->onTempo(channel, data);
}

}  // namespace quorvel::song
