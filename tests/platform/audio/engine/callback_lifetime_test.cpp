// When a callback may still run: never after the call that ends it has returned, a callback
// may end its own channel, and a slow sync proc holds up no other channel's notifications.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "audio_test_util.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

// Starts looping streams and recordings on a null device and ends their callbacks from the test
// thread or from inside the callback, then checks that no further call arrives. The user pointer
// given to a callback leads to a stack object whose atomics carry what happened back to the test
// thread. In the two ending tests a second set of channels keeps running, and its progress tells
// the test how long to watch for a stray call. The last test instead makes one channel's syncs
// fall due faster than their proc finishes, and checks order and overlap.
enum class Kind { QueuedSync, MixTimeSync, Dsp, Record };
enum class Call { Remove, Free, Stop, RecordFree };

// What a callback saw. It stays a little while in each call, so an ending call that does not
// wait for it returns while it is still running.
struct Probe {
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> ended{false};  // the ending call has returned
  std::atomic<bool> late{false};   // a call ran (or was still running) after that
  // The flag is tested on both sides of the sleep. The first test catches a call that starts after
  // the ending call returned, the second a call that was already asleep when it returned.
  void run() {
    if (ended) late = true;
    inside = true;
    ++calls;
    std::this_thread::sleep_for(4ms);
    if (ended) late = true;
    inside = false;
  }
};

void syncProc(HSYNC, DWORD, DWORD, void* user) {
  static_cast<Probe*>(user)->run();
}
void dspProc(HDSP, DWORD, void*, DWORD, void* user) {
  static_cast<Probe*>(user)->run();
}
BOOL recordProc(HRECORD, const void*, DWORD, void* user) {
  static_cast<Probe*>(user)->run();
  return 1;
}

const char* name(Kind k) {
  switch (k) {
    case Kind::QueuedSync:
      return "queued sync";
    case Kind::MixTimeSync:
      return "mix-time sync";
    case Kind::Dsp:
      return "DSP";
    case Kind::Record:
      return "recording callback";
  }
  return "";
}
const char* name(Call c) {
  switch (c) {
    case Call::Remove:
      return "remove";
    case Call::Free:
      return "free";
    case Call::Stop:
      return "stop";
    case Call::RecordFree:
      return "BASS_RecordFree";
  }
  return "";
}

// A 20 ms tone played in a loop: its END sync comes round every 20 ms, its DSPs every block.
std::string loopFile() {
  // The static local writes the file on the first call only, so later rounds and the Witness reuse
  // the same path.
  static const std::string path = writeWav("lifetime_loop.wav", sine(440, 0.02));
  return path;
}

// Another channel of each kind that keeps running: once it has had a few more calls, the
// one that was ended would have had them too. Counting them instead of sleeping keeps the
// check meaningful on a machine so busy that nothing runs for a while.
class Witness {
 public:
  // The callbacks are handed the address of n_, so the object has to stay where it is until the
  // destructor has ended both channels. With record set, BASS_RecordInit must already have
  // succeeded, since only the recording is started here.
  explicit Witness(bool record) {
    stream_ = BASS_StreamCreateFile(0, loopFile().c_str(), 0, 0, BASS_SAMPLE_LOOP);
    EXPECT_NE(stream_, 0u);
    BASS_ChannelSetDSP(
        stream_, [](HDSP, DWORD, void*, DWORD, void* u) { ++static_cast<Counts*>(u)->dsp; }, &n_,
        0);
    BASS_ChannelSetSync(
        stream_, BASS_SYNC_END, 0,
        [](HSYNC, DWORD, DWORD, void* u) { ++static_cast<Counts*>(u)->sync; }, &n_);
    EXPECT_TRUE(BASS_ChannelPlay(stream_, 0));
    if (record) {
      rec_ = BASS_RecordStart(
          44100, 2, 0,
          [](HRECORD, const void*, DWORD, void* u) -> BOOL {
            ++static_cast<Counts*>(u)->record;
            return 1;
          },
          &n_);
      EXPECT_NE(rec_, 0u);
    }
  }
  // Both channels are ended in the body, before the counters they write to are destroyed.
  ~Witness() {
    if (rec_) BASS_ChannelStop(rec_);
    BASS_StreamFree(stream_);
  }
  // Waits for a few more blocks, loops and recording periods.
  void waitSomeMore() {
    // Progress counts from this snapshot, not from zero: with 40 DSP calls and 10 syncs so far,
    // the wait ends at 46 and 13.
    const int dsp = n_.dsp, sync = n_.sync, record = n_.record;
    EXPECT_TRUE(waitFor(
        [&] {
          return n_.dsp >= dsp + 6 && n_.sync >= sync + 3 &&
                 (!rec_ || !recordRuns() || n_.record >= record + 3);
        },
        30000));
  }

 private:
  // BASS_RecordFree ends the witness's recording too. Its count then stands still, and waiting for
  // three more periods would run into the 30 second limit, so the condition is dropped.
  bool recordRuns() const { return BASS_ChannelIsActive(rec_) == BASS_ACTIVE_PLAYING; }
  struct Counts {
    std::atomic<int> dsp{0}, sync{0}, record{0};
  } n_;
  HSTREAM stream_ = 0;
  HRECORD rec_ = 0;
};

}  // namespace

TEST(AudioCallbacks, NoneRunsAfterTheCallThatEndsItReturns) {
  NullDevice dev;
  struct Case {
    Kind kind;
    Call call;
  };
  const Case cases[] = {
      {Kind::QueuedSync, Call::Remove}, {Kind::QueuedSync, Call::Free},
      {Kind::QueuedSync, Call::Stop},   {Kind::MixTimeSync, Call::Remove},
      {Kind::MixTimeSync, Call::Free},  {Kind::MixTimeSync, Call::Stop},
      {Kind::Dsp, Call::Remove},        {Kind::Dsp, Call::Free},
      {Kind::Dsp, Call::Stop},          {Kind::Record, Call::Stop},
      {Kind::Record, Call::Free},       {Kind::Record, Call::RecordFree},
  };
  constexpr int kRounds = 12;
  for (const auto& tc : cases) {
    // Names the failing pair in the output, for example "DSP, stop".
    SCOPED_TRACE(std::string(name(tc.kind)) + ", " + name(tc.call));
    for (int round = 0; round < kRounds; ++round) {
      // A fresh Probe for each round, declared before the Witness and outliving it. The channel
      // holds its address until it is ended.
      Probe probe;
      DWORD ch = 0;
      DWORD cb = 0;
      if (tc.kind == Kind::Record) {
        ASSERT_TRUE(BASS_RecordInit(-1)) << BASS_ErrorGetCode();
        ch = BASS_RecordStart(44100, 2, 0, recordProc, &probe);
        ASSERT_NE(ch, 0u) << BASS_ErrorGetCode();
      } else {
        ch = BASS_StreamCreateFile(0, loopFile().c_str(), 0, 0, BASS_SAMPLE_LOOP);
        ASSERT_NE(ch, 0u) << BASS_ErrorGetCode();
        if (tc.kind == Kind::Dsp) {
          cb = BASS_ChannelSetDSP(ch, dspProc, &probe, 0);
        } else {
          // With BASS_SYNC_MIXTIME the proc is called during mixing, without it the sync is
          // queued, so the two kinds reach the proc by different routes.
          const DWORD mix = tc.kind == Kind::MixTimeSync ? BASS_SYNC_MIXTIME : 0;
          cb = BASS_ChannelSetSync(ch, BASS_SYNC_END | mix, 0, syncProc, &probe);
        }
        ASSERT_NE(cb, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(ch, 0));
      }
      Witness witness(tc.kind == Kind::Record);
      // End it while a call is under way.
      ASSERT_TRUE(waitFor([&] { return probe.inside.load(); }, 30000)) << "round " << round;
      switch (tc.call) {
        case Call::Remove:
          EXPECT_TRUE(tc.kind == Kind::Dsp ? BASS_ChannelRemoveDSP(ch, cb)
                                           : BASS_ChannelRemoveSync(ch, cb));
          break;
        case Call::Free:
          EXPECT_TRUE(BASS_StreamFree(ch));
          break;
        case Call::Stop:
          EXPECT_TRUE(BASS_ChannelStop(ch));
          break;
        case Call::RecordFree:
          EXPECT_TRUE(BASS_RecordFree());
          break;
      }
      // Set straight after the switch, before anything else, because a call still running or
      // starting from here on counts as late.
      probe.ended = true;
      // Read after the flag is set, as the baseline for the comparison once the witness has moved
      // on.
      const int callsAtEnd = probe.calls.load();
      witness.waitSomeMore();
      EXPECT_FALSE(probe.late) << "round " << round;
      EXPECT_EQ(probe.calls.load(), callsAtEnd) << "round " << round;
      if (tc.call != Call::Free) BASS_StreamFree(ch);
      // Pairs with the BASS_RecordInit of this round, so the next round can initialise recording
      // again.
      if (tc.kind == Kind::Record && tc.call != Call::RecordFree) BASS_RecordFree();
      // One late call settles the case, so its remaining rounds are skipped.
      if (probe.late) break;
    }
  }
}

TEST(AudioCallbacks, ACallbackMayEndItsOwnChannel) {
  NullDevice dev;
  struct Case {
    Kind kind;
    Call call;
  };
  const Case cases[] = {
      {Kind::QueuedSync, Call::Remove}, {Kind::QueuedSync, Call::Free},
      {Kind::QueuedSync, Call::Stop},   {Kind::MixTimeSync, Call::Remove},
      {Kind::MixTimeSync, Call::Free},  {Kind::MixTimeSync, Call::Stop},
      {Kind::Dsp, Call::Remove},        {Kind::Dsp, Call::Free},
      {Kind::Dsp, Call::Stop},          {Kind::Record, Call::Stop},
      {Kind::Record, Call::Free},       {Kind::Record, Call::RecordFree},
  };
  struct Self {
    Call call;
    DWORD cb = 0;
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    std::atomic<bool> ok{true};
    void end(DWORD ch, bool dsp) {
      // The count rises before the ending call is made, so a repeated call is recorded but does
      // not end the channel twice.
      if (++calls > 1) return;  // ends it once; a second call is checked below
      BOOL r = 0;
      switch (call) {
        case Call::Remove:
          r = dsp ? BASS_ChannelRemoveDSP(ch, cb) : BASS_ChannelRemoveSync(ch, cb);
          break;
        case Call::Free:
          r = BASS_StreamFree(ch);
          break;
        case Call::Stop:
          r = BASS_ChannelStop(ch);
          break;
        case Call::RecordFree:
          r = BASS_RecordFree();
          break;
      }
      // Stored before returned goes up, because the test thread reads ok as soon as it sees
      // returned at 1.
      ok = r != 0;
      ++returned;
    }
  };
  auto sync = [](HSYNC, DWORD ch, DWORD, void* u) { static_cast<Self*>(u)->end(ch, false); };
  auto dsp = [](HDSP, DWORD ch, void*, DWORD, void* u) { static_cast<Self*>(u)->end(ch, true); };
  auto record = [](HRECORD ch, const void*, DWORD, void* u) -> BOOL {
    // The false has no effect for recordings, as no case pairs Record with Remove.
    static_cast<Self*>(u)->end(ch, false);
    return 1;
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(name(tc.kind)) + ", " + name(tc.call));
    Self self;
    self.call = tc.call;
    DWORD ch = 0;
    if (tc.kind == Kind::Record) {
      ASSERT_TRUE(BASS_RecordInit(-1)) << BASS_ErrorGetCode();
      ch = BASS_RecordStart(44100, 2, 0, record, &self);
      ASSERT_NE(ch, 0u);
    } else {
      ch = BASS_StreamCreateFile(0, loopFile().c_str(), 0, 0, BASS_SAMPLE_LOOP);
      ASSERT_NE(ch, 0u);
      if (tc.kind == Kind::Dsp) {
        // The handle is stored before playback starts, since end() reads it from the callback when
        // it removes itself.
        self.cb = BASS_ChannelSetDSP(ch, dsp, &self, 0);
      } else {
        const DWORD mix = tc.kind == Kind::MixTimeSync ? BASS_SYNC_MIXTIME : 0;
        self.cb = BASS_ChannelSetSync(ch, BASS_SYNC_END | mix, 0, sync, &self);
      }
      ASSERT_TRUE(BASS_ChannelPlay(ch, 0));
    }
    Witness witness(tc.kind == Kind::Record);
    // A deadlock shows here as a call that never returns.
    ASSERT_TRUE(waitFor([&] { return self.returned.load() == 1; }, 30000));
    EXPECT_TRUE(self.ok);
    witness.waitSomeMore();
    EXPECT_EQ(self.calls.load(), 1);
    // Remove takes away only the callback, so the looping stream plays on. The other calls leave
    // the channel stopped, and a freed handle is expected to report the same.
    EXPECT_EQ(BASS_ChannelIsActive(ch),
              tc.call == Call::Remove ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
    // After Remove or Stop the handle must still be valid, so freeing it has to succeed.
    if (tc.call != Call::Free && tc.call != Call::RecordFree) {
      EXPECT_TRUE(BASS_StreamFree(ch));
    }
    if (tc.kind == Kind::Record && tc.call != Call::RecordFree) BASS_RecordFree();
  }
}

TEST(AudioCallbacks, OneChannelsQueuedSyncsComeInOrderOneAtATime) {
  NullDevice dev;
  const auto song = writeWav("lifetime_order.wav", sine(440, 0.6));
  struct Log {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex m;
    std::vector<int> order;
  } log;
  struct Tag {
    Log* log;
    int n;
  };
  auto proc = [](HSYNC, DWORD, DWORD, void* u) {
    auto* t = static_cast<Tag*>(u);
    // A result above 1 means another proc has entered and not yet left.
    if (++t->log->inside > 1) t->log->overlapped = true;
    // The syncs lie 10 ms apart, from 0.10 to 0.17 s, so at 30 ms a call the next ones fall due
    // while one is running. The sleep is outside the lock, so overlapping procs would not be
    // serialised by the mutex.
    std::this_thread::sleep_for(30ms);  // longer than the gap between them
    {
      std::lock_guard lk(t->log->m);
      t->log->order.push_back(t->n);
    }
    --t->log->inside;
  };
  const HSTREAM h = BASS_StreamCreateFile(0, song.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  std::vector<Tag> tags;
  // All tags are added before an address is taken, because a growing vector would move them and
  // leave the syncs with dangling pointers.
  for (int i = 0; i < 8; ++i) tags.push_back({&log, i});
  for (int i = 0; i < 8; ++i)
    ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_POS, BASS_ChannelSeconds2Bytes(h, 0.1 + 0.01 * i),
                                  proc, &tags[static_cast<size_t>(i)]),
              0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  ASSERT_TRUE(waitFor(
      [&] {
        std::lock_guard lk(log.m);
        return log.order.size() == 8;
      },
      30000));
  EXPECT_FALSE(log.overlapped);
  std::lock_guard lk(log.m);
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Freed while log and tags still exist, as the procs point into both.
  BASS_StreamFree(h);
}
