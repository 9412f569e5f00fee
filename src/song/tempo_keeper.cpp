#include "song/tempo_keeper.h"

namespace quorvel::song {

TempoKeeper::TempoKeeper(std::atomic<float>& factor, std::atomic<uint32_t>& fileTempo)
    : factor_(factor), fileTempo_(fileTempo) {}

TempoKeeper::~TempoKeeper() {
  std::lock_guard lock(syncsLock_);
  for (const auto& [channel, sync] : syncs_) BASS_ChannelRemoveSync(channel, sync);
}

void ScaleFileTempo(HSTREAM stream, float factor, std::atomic<uint32_t>& fileTempo, bool reread) {
  // The stream scales every tempo of its file itself, from its events on and after seeks;
  // the change reaches a playing stream at its next block.
  BASS_ChannelSetAttribute(stream, BASS_ATTRIB_MIDI_TEMPO_FACTOR, factor);
  if (reread) ReadFileTempo(stream, fileTempo);
}

void ReadFileTempo(HSTREAM stream, std::atomic<uint32_t>& fileTempo) {
  float t = 0;
  if (BASS_ChannelGetAttribute(stream, BASS_ATTRIB_MIDI_FILE_TEMPO, &t) && t > 0)
    fileTempo = static_cast<uint32_t>(t);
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
  // Only told: the stream has scaled the tempo already. A tempo event hands over the file's
  // own tempo; after a seek it is read from the stream.
  if (data != 0)
    fileTempo_ = data;
  else
    ReadFileTempo(channel, fileTempo_);
}

void TempoKeeper::heardTempo(HSYNC, DWORD channel, DWORD data, void* user) {
  auto* self = static_cast<TempoKeeper*>(user);
  // Where the mixing tells the tempo exactly, it has done so.
  if (self->exactStream_.load() == channel) return;
  self->onTempo(channel, data);
}

void TempoKeeper::exactTempo(HSYNC, DWORD channel, DWORD data, void* user) {
  static_cast<TempoKeeper*>(user)->onTempo(channel, data);
}

}  // namespace quorvel::song
