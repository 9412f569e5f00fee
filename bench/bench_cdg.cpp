// CD+G: a 3-minute song's graphics (54000 packets) decoded straight through, played at
// 25 frames a second of audio time (each frame a seek and, when it changed, the picture),
// a seek from the start to the end and back to the middle, and the picture alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "../tests/support/cdg_writer.h"
#include "cdg/cdg_decoder.h"
#include "cdg/cdg_image.h"

namespace {

using namespace quorvel;
namespace w = quorvel::testing::cdg;

constexpr int kSongSeconds = 180;
constexpr size_t kSongPackets = size_t(kSongSeconds) * w::kPerSecond;  // 54000

// What a karaoke disc holds: a new page every 15 s (memory preset with its repeats, the
// border, both colour tables), the highlight colour reloaded every 2 s, a scroll every
// 30 s, and between them tiles (a third XOR, for the sung words) and empty packets.
const std::vector<uint8_t>& song() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 rng(2024);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    w::Writer out;
    while (out.packets() < kSongPackets) {
      const size_t second = out.packets() / w::kPerSecond;
      const size_t inSecond = out.packets() % w::kPerSecond;
      if (second % 15 == 0 && inSecond == 0) {
        for (int r = 0; r < 16; ++r) out.memoryPreset(0, r);
        out.borderPreset(pick(16))
            .coloursLow({0x000, 0xFFF, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F})
            .coloursHigh({0x888, 0x444, 0x800, 0x080, 0x008, 0x880, 0x088, 0x808});
      } else if (second % 2 == 0 && inSecond == 100) {
        out.coloursHigh({uint16_t(pick(4096)), 0x444, 0x800, 0x080, 0x008, 0x880, 0x088, 0x808});
      } else if (second % 30 == 20 && inSecond == 0) {
        for (int i = 0; i < 6; ++i) out.scrollCopy(w::kStay, i, w::kUp, 0);
      } else if (pick(10) < 7) {
        w::Tile t;
        for (auto& b : t) b = uint8_t(pick(64));
        if (pick(3) == 0)
          out.tileXor(0, pick(16), pick(18), pick(50), t);
        else
          out.tile(pick(16), pick(16), pick(18), pick(50), t);
      } else {
        out.padTo(out.packets() + 1);
      }
    }
    std::vector<uint8_t> b = out.bytes();
    b.resize(kSongPackets * w::kPacket);
    return b;
  }();
  return bytes;
}

// Start to end in one seek: the decoder's whole work on the song.
void BM_CdgSeekStartToEnd(benchmark::State& state) {
  cdg::Decoder d(song());
  for (auto _ : state) {
    d.reset();
    d.seekToPacket(d.packetCount());
    benchmark::DoNotOptimize(d.screen().pixels.data());
  }
  state.counters["packets_per_s"] =
      benchmark::Counter(double(kSongPackets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["song_x_realtime"] =
      benchmark::Counter(kSongSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CdgSeekStartToEnd)->Unit(benchmark::kMillisecond);

// A seek back from the end to the middle: drawn again from the top.
void BM_CdgSeekEndToMiddle(benchmark::State& state) {
  cdg::Decoder d(song());
  for (auto _ : state) {
    state.PauseTiming();
    d.seekToPacket(d.packetCount());
    state.ResumeTiming();
    d.seekToPacket(d.packetCount() / 2);
    benchmark::DoNotOptimize(d.screen().pixels.data());
  }
}
BENCHMARK(BM_CdgSeekEndToMiddle)->Unit(benchmark::kMillisecond);

// Played: 25 frames a second of audio, each a seek forward and, when the screen changed,
// the picture as the pane draws it (arg 1) or the ARGB pixels alone (arg 0).
void BM_CdgPlayFrames(benchmark::State& state) {
  const bool image = state.range(0) == 1;
  cdg::Decoder d(song());
  constexpr int kFrames = kSongSeconds * 25;
  for (auto _ : state) {
    d.reset();
    uint64_t shown = 0;
    for (int f = 1; f <= kFrames; ++f) {
      d.seekToSeconds(f / 25.0);
      if (d.generation() == shown) continue;
      shown = d.generation();
      if (image)
        benchmark::DoNotOptimize(cdg::cdgImage(d.screen()).constBits());
      else
        benchmark::DoNotOptimize(cdg::toArgb(d.screen()).data());
    }
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CdgPlayFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CdgPicture(benchmark::State& state) {
  cdg::Decoder d(song());
  d.seekToPacket(d.packetCount() / 3);
  for (auto _ : state) benchmark::DoNotOptimize(cdg::toArgb(d.screen()).data());
}
BENCHMARK(BM_CdgPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
