// Loading a MIDI karaoke song the way the load button and `quorvel-cli info` do: song
// facts, the lyric timeline from the stream's marks, and the playing stream. The song is
// a soft-karaoke file with 850 text events (the most the timeline keeps is 851 units).
// Goal: 30 ms or less per load.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "midi/karaoke_load.h"
#include "platform/audio/quorvel_audio.h"

namespace {

void putVlq(QByteArray& d, uint32_t v) {
  char b[5];
  int n = 0;
  b[n++] = char(v & 0x7F);
  while (v >>= 7) b[n++] = char(0x80 | (v & 0x7F));
  while (n) d.append(b[--n]);
}

void putMeta(QByteArray& t, uint32_t delta, uint8_t type, const QByteArray& data) {
  putVlq(t, delta);
  t.append(char(0xFF)).append(char(type));
  putVlq(t, uint32_t(data.size()));
  t.append(data);
}

QByteArray chunk(const QByteArray& body) {
  QByteArray c("MTrk");
  for (int s : {24, 16, 8, 0}) c.append(char((body.size() >> s) & 0xFF));
  return c + body;
}

// Header lines, then 850 syllables (a line break every eight) over one note each.
QByteArray karaokeWith850Texts() {
  QByteArray conductor;
  putMeta(conductor, 0, 0x03, "Benchmark song");
  putMeta(conductor, 0, 0x02, "Copyright Quorvel benchmark 2026");
  putMeta(conductor, 0, 0x51, QByteArray("\x07\xA1\x20", 3));
  putMeta(conductor, 0, 0x2F, {});

  QByteArray words;
  putMeta(words, 0, 0x01, "@KMIDI KARAOKE FILE");
  putMeta(words, 0, 0x01, "@TBenchmark song");
  for (int i = 0; i < 850 - 2; ++i) {
    const QByteArray syl = (i % 8 == 0 ? "/" : "") + QByteArray("la") + QByteArray::number(i % 10);
    putMeta(words, 120, 0x01, syl);
  }
  putMeta(words, 0, 0x2F, {});

  QByteArray melody;
  for (int i = 0; i < 850; ++i) {
    putVlq(melody, i == 0 ? 0 : 20);
    melody.append("\x90\x45\x64", 3);
    putVlq(melody, 100);
    melody.append("\x80\x45\x00", 3);
  }
  putMeta(melody, 0, 0x2F, {});

  QByteArray f("MThd\0\0\0\x06\0\x01\0\x03\x01\xE0", 14);
  return f + chunk(conductor) + chunk(words) + chunk(melody);
}

void BM_CliLoadKaraoke850(benchmark::State& state) {
  const QString path = QDir::temp().filePath("quorvel-bench-karaoke850.kar");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the song");
      return;
    }
    f.write(karaokeWith850Texts());
  }
  const bool owned = BASS_Init(0, 44100, 0, nullptr, nullptr);
  const std::wstring wide = path.toStdWString();
  size_t units = 0;
  for (auto _ : state) {
    const quorvel::KaraokeLoad load = quorvel::GetKaraoke(path);
    const HSTREAM s = BASS_MIDI_StreamCreateFile(FALSE, wide.c_str(), 0, 0,
                                                 BASS_UNICODE | BASS_STREAM_AUTOFREE, 44100);
    benchmark::DoNotOptimize(BASS_ChannelGetLength(s, BASS_POS_BYTE));
    units = load.Words.Timeline.Units.size();
    BASS_StreamFree(s);
  }
  state.counters["units"] = double(units);
  if (units != 851) state.SkipWithError("the timeline does not hold the 850 text events");
  if (owned) BASS_Free();
  QFile::remove(path);
}
BENCHMARK(BM_CliLoadKaraoke850)->Unit(benchmark::kMillisecond);

}  // namespace
