// MIDI stream benchmarks: opening a karaoke file and reading all its marks the way the
// lyric scan does, offline rendering speed, and the CPU of one playing stream.
// QUORVEL_BENCH_MIDI names the song to render (bench/bench_midi_render.sh sets it);
// QUORVEL_BENCH_SF2 the SoundFont (default: TimGM6mb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/quorvel_audio.h"

namespace {

std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

void vlq(std::vector<uint8_t>& d, uint32_t v) {
  uint8_t b[5];
  int n = 0;
  b[n++] = v & 0x7F;
  while (v >>= 7) b[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) d.push_back(b[--n]);
}

// A soft-karaoke style file: 850 syllables as text events over a melody and a bass line.
std::vector<uint8_t> karaoke850() {
  std::vector<uint8_t> words, music;
  for (int i = 0; i < 850; ++i) {
    std::string syl = (i % 8 == 0 ? "/" : "") + std::string("la") + std::to_string(i % 10);
    vlq(words, 120);
    words.insert(words.end(), {0xFF, 0x01});
    vlq(words, uint32_t(syl.size()));
    words.insert(words.end(), syl.begin(), syl.end());
  }
  words.insert(words.end(), {0, 0xFF, 0x2F, 0});
  music.insert(music.end(), {0, 0xC0, 0, 0, 0xC1, 33});
  for (int i = 0; i < 850; ++i) {
    uint8_t key = uint8_t(60 + (i * 7) % 12), bass = uint8_t(36 + (i * 5) % 12);
    music.insert(music.end(), {0, 0x90, key, 90, 0, 0x91, bass, 80});
    music.insert(music.end(), {0x78, 0x80, key, 0, 0, 0x81, bass, 0});
  }
  music.insert(music.end(), {0, 0xFF, 0x2F, 0});
  std::vector<uint8_t> f{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 240};
  for (auto* t : {&words, &music}) {
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    uint32_t n = uint32_t(t->size());
    f.insert(f.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    f.insert(f.end(), t->begin(), t->end());
  }
  return f;
}

HSOUNDFONT defaultFont() {
  static HSOUNDFONT font = [] {
    HSOUNDFONT f = BASS_MIDI_FontInit(
        envOr("QUORVEL_BENCH_SF2", "/usr/share/sounds/sf2/TimGM6mb.sf2").c_str(), 0);
    BASS_MIDI_FONT entry{f, -1, 0};
    if (f) BASS_MIDI_StreamSetFonts(0, &entry, 1);
    return f;
  }();
  return font;
}

// Create the stream, find the mark kind, and read every mark's text and tick position
// by seeking to its byte position: what loading a karaoke song asks of the library.
void BM_MidiOpenAndReadAllMarks(benchmark::State& state) {
  defaultFont();
  const std::vector<uint8_t> file = karaoke850();
  size_t marks = 0;
  for (auto _ : state) {
    HSTREAM h = BASS_MIDI_StreamCreateFile(1, file.data(), 0, file.size(), BASS_STREAM_DECODE, 0);
    if (!h) {
      state.SkipWithError("stream not created");
      return;
    }
    BASS_MIDI_MARK m;
    DWORD type = BASS_MIDI_StreamGetMark(h, BASS_MIDI_MARK_LYRIC, 5, &m) ? BASS_MIDI_MARK_LYRIC
                                                                         : BASS_MIDI_MARK_TEXT;
    marks = 0;
    for (DWORD i = 0; BASS_MIDI_StreamGetMark(h, type, i, &m); ++i, ++marks) {
      BASS_ChannelSetPosition(h, m.pos, BASS_POS_BYTE);
      benchmark::DoNotOptimize(BASS_ChannelGetPosition(h, BASS_POS_MIDI_TICK));
      benchmark::DoNotOptimize(m.text[0]);
    }
    BASS_StreamFree(h);
  }
  state.counters["marks"] = double(marks);
}
BENCHMARK(BM_MidiOpenAndReadAllMarks)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> benchSong() {
  const std::string path = envOr("QUORVEL_BENCH_MIDI", "");
  if (path.empty()) return karaoke850();
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Decoding the whole song as fast as possible; counter x_realtime = song seconds per
// second of CPU.
void BM_MidiRenderOffline(benchmark::State& state) {
  if (!defaultFont()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  const std::vector<uint8_t> file = benchSong();
  std::vector<float> buf(2 * 4096);
  double seconds = 0;
  for (auto _ : state) {
    HSTREAM h = BASS_MIDI_StreamCreateFile(1, file.data(), 0, file.size(),
                                           BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, 0);
    if (!h) {
      state.SkipWithError("stream not created");
      return;
    }
    size_t bytes = 0;
    for (DWORD n;
         (n = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4))) != DWORD(-1) && n > 0;)
      bytes += n;
    seconds += double(bytes) / 8 / 44100;
    BASS_StreamFree(h);
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MidiRenderOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One MIDI stream playing on the null device for 5 s: process CPU time over wall time.
void BM_MidiPlayingStreamCpu(benchmark::State& state) {
  if (!defaultFont()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  const std::vector<uint8_t> file = benchSong();
  if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
    state.SkipWithError("no null device");
    return;
  }
  double cpuPercent = 0;
  for (auto _ : state) {
    HSTREAM h = BASS_MIDI_StreamCreateFile(1, file.data(), 0, file.size(), 0, 0);
    BASS_ChannelPlay(h, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::clock_t c0 = std::clock();
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpuPercent = 100 * cpu / wall;
    BASS_StreamFree(h);
  }
  BASS_Free();
  state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_MidiPlayingStreamCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
