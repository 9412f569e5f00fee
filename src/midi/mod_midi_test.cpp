#include "midi/mod_midi_test.h"

#include <QMetaObject>
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "midi/midi_adjust.h"

namespace quorvel {

namespace {

constexpr int kSlots = 16;
// Low bits of a user value: the mark kind the sync was installed for (2 lyric, 3 text),
// 1 for the tempo notification that runs when heard, 0 for the rest; the slot number + 1
// sits above them.
constexpr uintptr_t kKindBits = 2;
constexpr DWORD kLateTempo = 1;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<PlayerState*> state{nullptr};
  std::atomic<int> inFlight{0};
  std::atomic<int> endWaitMs{1000};
  // The stream whose tempo events are scaled at mix time (installMixTimeTempoSyncs).
  std::atomic<DWORD> exactTempoStream{0};
  QObject* ui = nullptr;  // written before `state` is published, read only under a Guard
  std::function<void()> clearPane;
};

// Never freed: a notification may run on a library thread while statics are destroyed.
Slot* slotTable() {
  static Slot* s = new Slot[kSlots];
  return s;
}
std::atomic<int> nextSlot{0};

// A procedure's hold on its slot. While it exists, the SyncTarget (and so the state and
// the UI context) cannot go away.
class Guard {
 public:
  explicit Guard(void* user) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(user);
    const uintptr_t n = v >> kKindBits;
    kind = DWORD(v & ((uintptr_t(1) << kKindBits) - 1));
    if (n == 0 || n > kSlots) return;
    slot = &slotTable()[n - 1];
    slot->inFlight.fetch_add(1);
    state = slot->state.load();
  }
  ~Guard() {
    if (slot) slot->inFlight.fetch_sub(1);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  Slot* slot = nullptr;
  PlayerState* state = nullptr;
  DWORD kind = 0;
};

void* userValue(int slot, DWORD kind) {
  if (slot < 0) return nullptr;
  return reinterpret_cast<void*>((uintptr_t(slot + 1) << kKindBits) | kind);
}

}  // namespace

SyncTarget::SyncTarget(PlayerState& state, QObject* uiContext, std::function<void()> clearPane) {
  // Round robin, so a late notification of a dead target rarely meets a new one.
  for (int tries = 0; tries < kSlots; ++tries) {
    const int i = nextSlot.fetch_add(1) % kSlots;
    bool expected = false;
    if (slotTable()[i].taken.compare_exchange_strong(expected, true)) {
      slot_ = i;
      break;
    }
  }
  if (slot_ < 0) return;
  Slot& s = slotTable()[slot_];
  s.ui = uiContext;
  s.clearPane = std::move(clearPane);
  s.endWaitMs = 1000;
  s.exactTempoStream = 0;
  s.state.store(&state);
}

SyncTarget::~SyncTarget() {
  if (slot_ < 0) return;
  Slot& s = slotTable()[slot_];
  s.state.store(nullptr);
  while (s.inFlight.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  s.ui = nullptr;
  s.clearPane = nullptr;
  s.taken.store(false);
}

void* SyncTarget::user() const {
  return userValue(slot_, 0);
}

void SyncTarget::setEndWaitMs(int ms) {
  if (slot_ >= 0) slotTable()[slot_].endWaitMs = std::max(0, ms);
}

void LyricSyncProc(HSYNC, DWORD channel, DWORD data, void* user) {
  Guard g(user);
  if (!g.state) return;
  const QWORD pos = BASS_ChannelGetPosition(channel, BASS_POS_MIDI_TICK);
  if (pos == ~QWORD{0}) return;
  uint32_t tick = uint32_t(pos);
  // The heard position is interpolated inside a block and may fall a tick short of the
  // mark that fired; the highlighter would then wait for the next mark.
  if (g.kind == BASS_MIDI_MARK_LYRIC || g.kind == BASS_MIDI_MARK_TEXT) {
    BASS_MIDI_MARK m{};
    if (BASS_MIDI_StreamGetMark(channel, g.kind | BASS_MIDI_MARK_TICK, data, &m))
      tick = std::max(tick, uint32_t(m.pos));
  }
  g.state->SyncTick = tick;
}

void EndSyncProc(HSYNC, DWORD channel, DWORD, void* user) {
  Guard g(user);
  if (!g.state) return;
  PlayerState& s = *g.state;
  BASS_StreamFree(channel);
  HSTREAM expected = channel;
  // The end of a channel that is no longer the song's (a stream already replaced) ends
  // nothing.
  if (!s.PlayChannel.compare_exchange_strong(expected, 0)) return;
  s.StreamEnded = true;
  if (g.slot->ui && g.slot->clearPane)
    QMetaObject::invokeMethod(g.slot->ui, g.slot->clearPane, Qt::QueuedConnection);
  // The program waits a second here; in slices, so a window that closes is not held up.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(g.slot->endWaitMs.load());
  while (std::chrono::steady_clock::now() < until && g.slot->state.load() == g.state)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ScaleFileTempo(PlayerState& state, bool reread) {
  midi::ScaleFileTempo(state.PlayChannel, state.MidiTempoFactor, state.FileTempo, reread);
}

void TempoSyncProc(HSYNC, DWORD channel, DWORD data, void* user) {
  Guard g(user);
  if (!g.state) return;
  PlayerState& s = *g.state;
  if (g.kind == kLateTempo) {
    // Heard up to a buffer after the event: by then the stream's tempo is the scaled one,
    // and reading it back would scale it twice. The mix-time notification has done the
    // work exactly where one is installed.
    if (g.slot->exactTempoStream.load() == channel) return;
  }
  // A tempo event hands over the file's own tempo; a seek has just set the file's tempo at
  // the new place, so reading it back is right there.
  if (data != 0) {
    s.FileTempo = data;
    midi::ScaleFileTempo(channel, s.MidiTempoFactor, s.FileTempo, false);
  } else {
    midi::ScaleFileTempo(channel, s.MidiTempoFactor, s.FileTempo, true);
  }
}

void installMidiSyncs(HSTREAM stream, const SyncTarget& target) {
  void* base = target.user();
  if (!base) return;
  const uintptr_t b = reinterpret_cast<uintptr_t>(base);
  BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_LYRIC, 0, &LyricSyncProc,
                      reinterpret_cast<void*>(b | BASS_MIDI_MARK_LYRIC));
  BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_TEXT, 0, &LyricSyncProc,
                      reinterpret_cast<void*>(b | BASS_MIDI_MARK_TEXT));
  BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, &EndSyncProc, base);
  BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, &TempoSyncProc,
                      reinterpret_cast<void*>(b | kLateTempo));
}

void installMixTimeTempoSyncs(HSTREAM stream, const SyncTarget& target) {
  void* base = target.user();
  if (!base || !stream) return;
  Guard g(base);
  if (g.slot) g.slot->exactTempoStream = stream;
  BASS_ChannelSetSync(stream, BASS_SYNC_MIDI_EVENT | BASS_SYNC_MIXTIME, MIDI_EVENT_TEMPO,
                      &TempoSyncProc, base);
  BASS_ChannelSetSync(stream, BASS_SYNC_SETPOS | BASS_SYNC_MIXTIME, 0, &TempoSyncProc, base);
}

}  // namespace quorvel
