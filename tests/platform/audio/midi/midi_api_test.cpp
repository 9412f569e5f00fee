// The BASS_MIDI_* calls through the real engine: decoding streams, marks, syncs, fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/audio/quorvel_audio.h"
#include "smf_writer.h"
#include "synth_test_util.h"
#include "testdata.h"

using namespace quorvel::testing;

namespace {

// Decode-only streams are pulled by BASS_ChannelGetData and need no BASS_Init here. The float flag
// makes the data 32-bit, which drain relies on because it reads floats without asking for
// BASS_DATA_FLOAT.
constexpr DWORD kDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

std::filesystem::path writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto p = artifactsDir() / name;
  // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
  // and the file closed before the path is returned and opened by the engine.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return p;
}

// Builds a two-track song at 96 ticks a quarter, with deltas as the first argument. The six
// syllables fall on ticks 48 to 288, the second tempo on 336 and "end" on 384; the note in the
// other track runs to 480. That is 336 ticks at 400000 us a quarter (1.4 s) plus 144 at 800000
// (1.2 s), 2.6 s in all. Several tests below depend on these ticks and on the count of seven
// lyrics.
std::vector<uint8_t> karaoke() {
  Track t0, t1;
  t0.tempo(0, 400000).meta(0, 0x01, "@Ttitle");
  for (const char* syl : {"\\He", "llo", " my", "/dear", " friend", "s"}) t0.meta(48, 0x05, syl);
  t0.tempo(48, 800000).meta(48, 0x05, "end").end();
  t1.ev(0, {0xC0, 0}).ev(0, {0x90, 60, 100}).ev(480, {0x80, 60, 0}).end();
  return smfFile(1, 96, {t0, t1});
}

// Filled by sync callbacks, which may run on the engine's sync thread.
struct Syncs {
  std::mutex m;
  std::vector<std::pair<DWORD, QWORD>> lyric;  // data, tick position at the sync
  std::vector<DWORD> tempo;
  // Atomic, so a test can poll it while the stream plays without taking the mutex that guards the
  // two vectors.
  std::atomic<int> ends{0};
};

// Records the lyric's index with the tick the channel reports at that moment. The position is
// asked for before the lock is taken, so the mutex is not held during a call into the engine.
void CALLBACK_lyric(HSYNC, DWORD ch, DWORD data, void* user) {
  auto* s = static_cast<Syncs*>(user);
  const QWORD tick = BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK);
  std::lock_guard lk(s->m);
  s->lyric.emplace_back(data, tick);
}
// Reads the tempo back from inside the callback, so what is stored is the value in force once the
// event has been applied, not the data passed to the sync.
void CALLBACK_tempo(HSYNC, DWORD ch, DWORD, void* user) {
  auto* s = static_cast<Syncs*>(user);
  const DWORD tempo = BASS_MIDI_StreamGetEvent(ch, 0, MIDI_EVENT_TEMPO);
  std::lock_guard lk(s->m);
  s->tempo.push_back(tempo);
}
void CALLBACK_end(HSYNC, DWORD, DWORD, void* user) {
  static_cast<Syncs*>(user)->ends++;
}

// Decodes a float stream to its end and returns the sum of its squared samples: exactly 0.0 means
// pure silence. It uses the stream up, so a second call without a seek finds nothing left. Both an
// error and zero bytes end the loop, which keeps a bad handle from looping forever.
double drain(HSTREAM h) {
  std::vector<float> buf(2 * 4096);
  double energy = 0;
  for (;;) {
    DWORD n = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
    if (n == DWORD(-1) || n == 0) break;
    for (size_t i = 0; i < n / 4; ++i) energy += double(buf[i]) * buf[i];
  }
  return energy;
}

}  // namespace

TEST(MidiApi, OpensFilesMemoryAndWidePathsAndRejectsBadInput) {
  const auto bytes = karaoke();
  // The two escaped bytes are the UTF-8 form of U+00E8, the same letter the wide path below spells
  // as one character, so both names must lead to the same file.
  const auto path = writeTemp("midi_api_kar_\xC3\xA8.mid", bytes);
  const std::string dir = artifactsDir().string();  // ASCII: widened byte by byte
  const std::wstring wide = std::wstring(dir.begin(), dir.end()) + L"/midi_api_kar_\u00E8.mid";
  HSTREAM a = BASS_MIDI_StreamCreateFile(0, path.c_str(), 0, 0, kDecode, 44100);
  ASSERT_NE(a, 0u) << BASS_ErrorGetCode();
  // BASS_UNICODE tells the call that the pointer is to wide characters; without it the path would
  // be read as bytes.
  HSTREAM b = BASS_MIDI_StreamCreateFile(0, wide.c_str(), 0, 0, kDecode | BASS_UNICODE, 0);
  ASSERT_NE(b, 0u) << BASS_ErrorGetCode();
  HSTREAM c = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  ASSERT_NE(c, 0u) << BASS_ErrorGetCode();
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(c, &info));
  EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_MIDI);
  EXPECT_EQ(BASS_ChannelGetLength(a, BASS_POS_MIDI_TICK),
            BASS_ChannelGetLength(c, BASS_POS_MIDI_TICK));
  EXPECT_EQ(BASS_ChannelGetLength(b, BASS_POS_BYTE), BASS_ChannelGetLength(c, BASS_POS_BYTE));
  for (HSTREAM h : {a, b, c}) EXPECT_TRUE(BASS_StreamFree(h));

  struct Bad {
    const char* name;
    BOOL mem;
    std::vector<uint8_t> data;
    int error;
  };
  // Fourteen bytes are exactly the MThd chunk: a 4-byte tag, a 4-byte length and 6 bytes of data.
  // The header still announces two tracks, but none follows.
  const std::vector<uint8_t> noTracks(bytes.begin(), bytes.begin() + 14);
  // Bytes that are present but are no usable song give FILEFORM, while a length of zero is a
  // faulty argument and gives ILLPARAM.
  const Bad bad[] = {{"garbage", 1, std::vector<uint8_t>(64, 'x'), BASS_ERROR_FILEFORM},
                     {"header only", 1, noTracks, BASS_ERROR_FILEFORM},
                     {"empty memory", 1, {}, BASS_ERROR_ILLPARAM}};
  for (const Bad& x : bad) {
    EXPECT_EQ(BASS_MIDI_StreamCreateFile(x.mem, x.data.data(), 0, x.data.size(), kDecode, 0), 0u)
        << x.name;
    EXPECT_EQ(BASS_ErrorGetCode(), x.error) << x.name;
  }
  EXPECT_EQ(BASS_MIDI_StreamCreateFile(0, "/nonexistent/song.mid", 0, 0, kDecode, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST(MidiApi, EveryTestFileOpensOrFailsWithFileform) {
  QUORVEL_REQUIRE_TESTDATA();
  for (const auto& e : std::filesystem::directory_iterator(testdataFile("midi"))) {
    HSTREAM h = BASS_MIDI_StreamCreateFile(0, e.path().c_str(), 0, 0, kDecode, 0);
    // A zero handle means the open failed. A damaged file may be refused, but the reason must be
    // its format; there is then no stream to measure or free.
    if (h == 0) {
      EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << e.path();
      continue;
    }
    EXPECT_GT(BASS_ChannelGetLength(h, BASS_POS_MIDI_TICK), 0u) << e.path();
    BASS_StreamFree(h);
  }
}

TEST(MidiApi, MarksInBytesAndTicksSeekBackToTheirTicks) {
  const auto bytes = karaoke();
  for (DWORD flags : {DWORD(BASS_STREAM_DECODE), kDecode}) {
    HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), flags, 0);
    ASSERT_NE(h, 0u);
    // A stereo frame is two 16-bit samples (4 bytes) or two floats (8 bytes), so the byte position
    // of the same mark doubles in the float pass.
    const DWORD bpf = (flags & BASS_SAMPLE_FLOAT) ? 8 : 4;
    // With a null array the call just counts. Track -1 takes in all tracks; track 1 holds the note
    // and no lyrics, hence the zero on the next line.
    EXPECT_EQ(BASS_MIDI_StreamGetMarks(h, -1, BASS_MIDI_MARK_LYRIC, nullptr), 7u);
    EXPECT_EQ(BASS_MIDI_StreamGetMarks(h, 1, BASS_MIDI_MARK_LYRIC, nullptr), 0u);
    BASS_MIDI_MARK m{};
    ASSERT_TRUE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC, 5, &m));
    EXPECT_STREQ(m.text, "s");
    // Indexes start at 0, so 7 is the first one past the seven lyrics, and 1 the first past the
    // single title text.
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC, 7, &m));
    EXPECT_FALSE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_TEXT, 1, &m));
    ASSERT_TRUE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_TEXT, 0, &m));
    EXPECT_STREQ(m.text, "@Ttitle");
    for (DWORD i = 0; i < 7; ++i) {
      BASS_MIDI_MARK bytePos{}, tickPos{};
      ASSERT_TRUE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC, i, &bytePos));
      ASSERT_TRUE(
          BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC | BASS_MIDI_MARK_TICK, i, &tickPos));
      // The last lyric comes 48 ticks later than the even spacing, because the tempo change sits
      // between it and "s": 48 * 7 + 48 = 384.
      EXPECT_EQ(tickPos.pos, 48 * (i + 1) + (i == 6 ? 48 : 0));
      EXPECT_EQ(bytePos.pos % bpf, 0u);
      // A mark's byte position is rounded to a whole frame, and seeking there must not land a tick
      // early. For the last lyric, tick 384 is 1.4 s + 0.4 s = 1.8 s, or frame 79380: byte 317520
      // in 16-bit and 635040 in float.
      ASSERT_TRUE(BASS_ChannelSetPosition(h, bytePos.pos, BASS_POS_BYTE));
      EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_MIDI_TICK), tickPos.pos);
    }
    // 48 ticks at 400000 us per 96-tick quarter = 0.2 s.
    ASSERT_TRUE(BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC, 0, &m));
    // 0.2 s is 8820 frames at 44100 Hz, which is also the rate a frequency argument of 0 gives
    // here.
    EXPECT_EQ(m.pos, 8820u * bpf);
    BASS_StreamFree(h);
  }
}

TEST(MidiApi, SyncsFireAsTheStreamDecodes) {
  const auto bytes = karaoke();
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  ASSERT_NE(h, 0u);
  // The tempo at tick 0 is in force before anything has been decoded.
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 0, MIDI_EVENT_TEMPO), 400000u);
  Syncs s;
  // Mix-time syncs run as the decoder reaches the event, so they have all been called when drain
  // returns and the results can be checked without waiting. They must be set before the first
  // read, or the tempo event at tick 0 would be missed.
  ASSERT_TRUE(
      BASS_ChannelSetSync(h, BASS_SYNC_MIDI_LYRIC | BASS_SYNC_MIXTIME, 0, CALLBACK_lyric, &s));
  ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_MIDI_EVENT | BASS_SYNC_MIXTIME, MIDI_EVENT_TEMPO,
                                  CALLBACK_tempo, &s));
  ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, CALLBACK_end, &s));
  drain(h);
  ASSERT_EQ(s.lyric.size(), 7u);
  for (DWORD i = 0; i < 7; ++i) {
    EXPECT_EQ(s.lyric[i].first, i);
    EXPECT_EQ(s.lyric[i].second, 48u * (i + 1) + (i == 6 ? 48 : 0));
  }
  EXPECT_EQ(s.tempo, (std::vector<DWORD>{400000, 800000}));
  EXPECT_EQ(s.ends, 1);
  BASS_StreamFree(h);
}

TEST(MidiApi, EventsAndTheirErrors) {
  const auto bytes = karaoke();
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 3, MIDI_EVENT_VOLUME, 0));
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 3, MIDI_EVENT_VOLUME), 0u);
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 2, MIDI_EVENT_TRANSPOSE, 110));
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 2, MIDI_EVENT_TRANSPOSE), 110u);
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 9, MIDI_EVENT_TRANSPOSE, 110));
  // Channel 9 is the percussion channel, where a shift of key would pick other drums. The event is
  // accepted, yet the value stays at 100, which means no transposition.
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 9, MIDI_EVENT_TRANSPOSE), 100u);
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 0, MIDI_EVENT_TEMPO, 600000));
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 0, MIDI_EVENT_TEMPO), 600000u);
  const struct {
    DWORD chan, event, param;
  } bad[] = {{16, MIDI_EVENT_VOLUME, 1},
             {0, MIDI_EVENT_VOLUME, 128},
             {0, MIDI_EVENT_TEMPO, 0},
             {0, 0x7777, 0}};
  for (const auto& b : bad) {
    EXPECT_FALSE(BASS_MIDI_StreamEvent(h, b.chan, b.event, b.param));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  }
  BASS_StreamFree(h);
  EXPECT_FALSE(BASS_MIDI_StreamEvent(h, 0, MIDI_EVENT_VOLUME, 1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  // Zero is a valid value for an event, as the volume above shows, so failure is reported as
  // DWORD(-1).
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 0, MIDI_EVENT_TEMPO), DWORD(-1));
}

TEST(MidiApi, FontsDefaultPerStreamVolumeAndFree) {
  REQUIRE_SOUNDFONT();
  EXPECT_EQ(BASS_MIDI_FontInit("/nonexistent.sf2", 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
  // This file exists and can be read, so the failure has to come from its contents: FILEFORM
  // rather than FILEOPEN.
  const auto notFont = writeTemp("midi_api_not_a_font.sf2", std::vector<uint8_t>(300, 7));
  EXPECT_EQ(BASS_MIDI_FontInit(notFont.c_str(), 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

  HSOUNDFONT f = BASS_MIDI_FontInit(kSoundFont, 0);
  ASSERT_NE(f, 0u);
  EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(f), 1.0f);
  ASSERT_TRUE(BASS_MIDI_FontSetVolume(f, 0.5f));
  EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(f), 0.5f);
  // Preset -1 with bank 0 uses the whole font instead of a single preset.
  BASS_MIDI_FONT entry{f, -1, 0};
  BASS_MIDI_FONT unknown{f + 1000, -1, 0};
  // Stream 0 addresses the default font list. The refused call must leave that list empty, which
  // the silence of the first stream opened below also confirms.
  EXPECT_FALSE(BASS_MIDI_StreamSetFonts(0, &unknown, 1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

  const auto bytes = karaoke();
  auto open = [&] {
    return BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  };
  // Opened before the default is set, and expected to stay silent afterwards: a stream takes the
  // default fonts when it is created, and a later change does not reach it.
  HSTREAM silent = open();
  ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
  HSTREAM withDefault = open(), later = open();
  ASSERT_TRUE(BASS_MIDI_StreamSetFonts(later, nullptr, 0));  // this stream only: no font
  EXPECT_EQ(drain(silent), 0.0);
  EXPECT_EQ(drain(later), 0.0);
  HSTREAM own = open();
  // Freed while streams still use it: they keep sounding, the handle is gone.
  ASSERT_TRUE(BASS_MIDI_FontFree(f));
  // A volume cannot be negative, so a negative result marks the failure.
  EXPECT_LT(BASS_MIDI_FontGetVolume(f), 0.0f);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_GT(drain(withDefault), 1e-3);
  EXPECT_GT(drain(own), 1e-3);
  // The default list outlives this test's streams; clearing it keeps later tests from starting
  // with this font.
  ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, nullptr, 0));
  for (HSTREAM h : {silent, withDefault, later, own}) BASS_StreamFree(h);
}

TEST(MidiApi, PlayingStreamReportsHeardTicksAndEnds) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  Track t;
  // With no tempo event the MIDI default of 500000 us a quarter applies. The lyric is at tick 96
  // (0.5 s) and the end at 192 (1 s).
  t.ev(0, {0x90, 60, 100}).meta(96, 0x05, "a").ev(0, {0x80, 60, 0}).end(96);
  const auto bytes = smfFile(0, 96, {t});  // 1 s at 120 BPM
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), BASS_STREAM_AUTOFREE, 0);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  Syncs s;
  // Without BASS_SYNC_MIXTIME the callback waits until the sound is heard, so it comes from an
  // engine thread and the test has to wait for it.
  ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_MIDI_LYRIC, 0, CALLBACK_lyric, &s));
  ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, CALLBACK_end, &s));
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Waits up to 300 * 10 ms = 3 s for a song of 1 s, and stops as soon as the end sync has come.
  for (int i = 0; i < 300 && s.ends == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(s.ends, 1);
  std::vector<std::pair<DWORD, QWORD>> lyric;
  {
    std::lock_guard lk(s.m);
    lyric = s.lyric;
  }
  ASSERT_EQ(lyric.size(), 1u);
  // Called when the lyric is heard: the heard position is at (or just past) its tick.
  EXPECT_GE(lyric[0].second, 96u);
  // At 192 ticks a second, the 14 ticks above 96 allow the callback to be about 73 ms late.
  EXPECT_LE(lyric[0].second, 110u);
  BASS_Free();
}

// Drives one playing stream from this thread while the engine renders it, so that events, seeks,
// font changes and the tempo callback overlap. Most results are not checked, since the point is
// that the calls can run side by side.
TEST(MidiApi, ControlCallsWhileTheStreamPlays) {
  REQUIRE_SOUNDFONT();
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  HSOUNDFONT f = BASS_MIDI_FontInit(kSoundFont, 0);
  ASSERT_NE(f, 0u);
  BASS_MIDI_FONT entry{f, -1, 0};
  ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
  const auto bytes = karaoke();
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0, 0);
  // A second stream on the same font, decoded here while the first plays on its thread.
  HSTREAM d = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  ASSERT_TRUE(h && d);
  Syncs s;
  ASSERT_TRUE(BASS_ChannelSetSync(h, BASS_SYNC_MIDI_EVENT | BASS_SYNC_MIXTIME, MIDI_EVENT_TEMPO,
                                  CALLBACK_tempo, &s));
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::vector<float> buf(2 * 512);
  for (int i = 0; i < 200; ++i) {
    BASS_MIDI_StreamEvent(h, 0, MIDI_EVENT_TEMPO, 300000 + 1000 * DWORD(i));
    BASS_MIDI_StreamEvent(h, DWORD(i % 16), MIDI_EVENT_TRANSPOSE, 95 + DWORD(i % 10));
    BASS_MIDI_StreamEvent(h, 3, MIDI_EVENT_VOLUME, DWORD(i % 128));
    // Both streams use this font, so the change reaches the one being decoded here as well as the
    // one playing.
    BASS_MIDI_FontSetVolume(f, (i % 10) / 10.0f);
    // Seeks to ticks 0, 50, 100 and 150. The last leaves 330 of the song's 480 ticks to play, so
    // the stream should still be active after the loop.
    if (i % 50 == 0) BASS_ChannelSetPosition(h, QWORD(i), BASS_POS_MIDI_TICK);
    // 200 reads of 512 frames come to about 2.3 s, less than the 2.6 s song, so this stream has
    // data to render in every pass.
    BASS_ChannelGetData(d, buf.data(), DWORD(buf.size() * 4));
    EXPECT_NE(BASS_MIDI_StreamGetEvent(h, 0, MIDI_EVENT_TEMPO), DWORD(-1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
  BASS_StreamFree(h);
  BASS_StreamFree(d);
  BASS_MIDI_StreamSetFonts(0, nullptr, 0);
  BASS_MIDI_FontFree(f);
  BASS_Free();
}

// A DSP that holds the render of a block until told to let go: a change made meanwhile
// must not wait for it.
struct HeldRender {
  std::atomic<bool> inside{false};
  std::atomic<bool> letGo{false};
  static void proc(HDSP, DWORD, void*, DWORD, void* user) {
    auto* self = static_cast<HeldRender*>(user);
    // Once released, later blocks pass straight through, so the stream can carry on and be freed.
    if (self->letGo.load()) return;
    self->inside = true;
    // The time limit lets the render thread go on even if the test ends without setting letGo.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!self->letGo.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    self->inside = false;
  }
};

TEST(MidiApi, AnEventDoesNotWaitForTheBlockBeingRendered) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  const auto bytes = karaoke();
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), 0, 0);
  ASSERT_NE(h, 0u);
  HeldRender held;
  ASSERT_NE(BASS_ChannelSetDSP(h, &HeldRender::proc, &held, 0), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The calls below mean something only while a block is being held, so wait until the DSP reports
  // that it is inside one.
  while (!held.inside.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(held.inside.load());
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 2, MIDI_EVENT_TRANSPOSE, 104));
  EXPECT_TRUE(BASS_MIDI_StreamEvent(h, 0, MIDI_EVENT_TEMPO, 400000));
  // The value is out of range, and the caller must learn this from the call itself, even though
  // accepted events may reach the stream later.
  EXPECT_FALSE(BASS_MIDI_StreamEvent(h, 2, MIDI_EVENT_TRANSPOSE, 201)) << "checked at once";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_TRUE(held.inside.load()) << "the calls waited for the render";
  held.letGo = true;
  // Read back once the render has let go: the events reached the stream.
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(h, 2, MIDI_EVENT_TRANSPOSE), 104u);
  BASS_StreamFree(h);
  BASS_Free();
}

TEST(MidiApi, TheStreamScalesEveryTempoOfItsFileByItsFactor) {
  // 500000 from the start, 400000 from tick 960 (two quarters at 480 a quarter).
  Track t;
  t.tempoAt(0, 500000).at(0, {0x90, 60, 100}).tempoAt(960, 400000).at(1920, {0x80, 60, 0}).end();
  const auto bytes = smfFile(0, 480, {t});
  HSTREAM h = BASS_MIDI_StreamCreateFile(1, bytes.data(), 0, bytes.size(), kDecode, 0);
  ASSERT_NE(h, 0u);
  const auto tempoNow = [&] { return BASS_MIDI_StreamGetEvent(h, 0, MIDI_EVENT_TEMPO); };
  // Reads the tempo as the file has it, without the factor. These values are whole numbers below
  // 2^24, so the float holds them exactly.
  const auto fileTempoNow = [&] {
    float v = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_MIDI_FILE_TEMPO, &v));
    return DWORD(v);
  };
  // The factor multiplies microseconds per quarter, so 2 means half speed: 500000 becomes 1000000.
  // It applies at once, before any decoding.
  ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_MIDI_TEMPO_FACTOR, 2.0f));
  EXPECT_EQ(tempoNow(), 1000000u);
  EXPECT_EQ(fileTempoNow(), 500000u);
  // Past the file's second tempo, two quarters at half speed: 2 s.
  std::vector<float> buf(2 * 4096);
  // Tick 960 is reached after 88200 frames. Blocks of 4096 pass the 97020 asked for after 24
  // reads, at 98304 frames, which is beyond the change but well before the song's end at 3.6 s.
  for (size_t done = 0; done < size_t(2.2 * 44100);)
    done += BASS_ChannelGetData(h, buf.data(), DWORD(4096 * 8) | BASS_DATA_FLOAT) / 8;
  EXPECT_EQ(tempoNow(), 800000u) << "the file's tempo event, scaled";
  EXPECT_EQ(fileTempoNow(), 400000u);
  // Tick 10 lies before the second tempo, so the seek must bring back the first one and apply the
  // factor to it again.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 10, BASS_POS_MIDI_TICK));
  EXPECT_EQ(tempoNow(), 1000000u) << "after a seek, scaled";
  ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_MIDI_TEMPO_FACTOR, 1.0f));
  EXPECT_EQ(tempoNow(), 500000u);
  // A factor of 0 would give every quarter a length of zero, so it is refused.
  EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_MIDI_TEMPO_FACTOR, 0.0f));
  BASS_StreamFree(h);
}
