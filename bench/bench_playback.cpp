// Load-to-ready of an audio song with a SYLT frame on a real (offscreen) main window:
// the preparation at load (tags, lyric source, SYLT timeline), and the play button up to a
// playing tempo stream with its length known.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>

#include "bench_app.h"
#include "platform/ui/button.h"
#include "platform/ui/pause.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "window/context/controls.h"
#include "window/playback/audio_transport.h"

namespace {

using namespace quorvel;

// High byte first, as ID3 stores its numbers: 1000 gives the bytes 00 00 03 E8.
std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A SYLT tag of `count` syllables, one every 400 ms, a line every eight.
std::string syltTag(int count) {
  // Start of the frame body: text encoding 0, language, time format 2 (milliseconds), content type
  // 1 (lyrics) and a descriptor ended by a NUL. The leading zero byte is built by count, since a
  // plain literal would end at it.
  std::string body = std::string(1, '\0') + "eng" + '\x02' + '\x01' + "bench" + '\0';
  // Each entry is its text, a NUL and a time: syllable 8 is "/syl8" at 1000 + 400 * 8 = 4200 ms.
  // With 400 syllables the last falls at 160600 ms, inside the 180 s of sound.
  for (int i = 0; i < count; ++i)
    body += std::string(i % 8 == 0 ? "/" : "") + "syl" + std::to_string(i) + '\0' +
            be32(uint32_t(1000 + 400 * i));
  const std::string frame = "SYLT" + be32(uint32_t(body.size())) + std::string(2, '\0') + body;
  const auto n = uint32_t(frame.size());
  // The tag size goes out as four groups of 7 bits, so no size byte has its high bit set: 300
  // becomes 0, 0, 2, 44. The explicit length 6 keeps the literal's zero bytes.
  return std::string("ID3\x03\x00\x00", 6) + char((n >> 21) & 127) + char((n >> 14) & 127) +
         char((n >> 7) & 127) + char(n & 127) + frame;
}

struct Bench {
  QTemporaryDir dir;
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  // Nothing a benchmark does may end the process.
  struct StaysOpen final : ProgramEnding {
    void closeOtherWindows() override {}
    void endProgram(int) override {}
  } staysOpen;
  std::unique_ptr<CoreApp> app;
  AudioPlayback* audio = nullptr;
  QString song;
  bool ok = false;

  // Any step that fails returns with ok still false, and the benchmarks then skip instead of using
  // a half-built window.
  Bench() {
    quorvel::bench::ensureApplication();
    // A 3-minute song from sox and lame, with 400 syllables in front.
    const QString wav = dir.filePath("in.wav");
    const QString mp3 = dir.filePath("in.mp3");
    song = dir.filePath("song.mp3");
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth", "180", "sine",
                                  "440", "vol", "0.2"}) != 0)
      return;
    if (QProcess::execute("lame", {"--quiet", "-b", "128", wav, mp3}) != 0) return;
    QFile in(mp3), out(song);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return;
    const std::string tag = syltTag(400);
    out.write(tag.data(), qint64(tag.size()));
    out.write(in.readAll());
    // Closed before the app starts, so that no part of the song is still in the write buffer when
    // it is loaded.
    out.close();

    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    app = std::make_unique<CoreApp>(dialogs, pause, f);
    app->context().plugEnding(&staysOpen);
    // Device 0 is the no-sound device of BASS, so no sound card is needed.
    app->context().outputDevice = 0;
    if (!app->start()) return;
    audio = &app->audio();
    ok = true;
  }
  ~Bench() {
    // The ending is unplugged while the app still exists, and the app is gone before BASS is freed
    // under it.
    if (app) app->context().plugEnding(nullptr);
    app.reset();
    BASS_Free();
  }
  void prepare() {
    app->context().state.SongPath = song;
    app->context().state.StreamReady = true;
    audio->transport.PlayAudio();
  }
};

Bench& bench() {
  // Built on the first call and shared by the benchmarks here, so sox and lame run once and
  // outside the timed loops.
  static Bench& b = quorvel::bench::keepUntilRelease(new Bench);
  return b;
}

void BM_AudioSongPreparation(benchmark::State& st) {
  Bench& b = bench();
  if (!b.ok) {
    st.SkipWithError("sox, lame or the window could not be set up");
    return;
  }
  for (auto _ : st) {
    b.prepare();
    benchmark::DoNotOptimize(b.app->context().state.Lyrics.Units.size());
  }
  st.counters["syllables"] = double(b.app->context().state.Lyrics.Units.size() - 1);
}
BENCHMARK(BM_AudioSongPreparation)->Unit(benchmark::kMillisecond);

// The whole load button: reset of the previous song, the file dialog's answer, dispatch.
void BM_AudioSongLoadButton(benchmark::State& st) {
  Bench& b = bench();
  if (!b.ok) {
    st.SkipWithError("sox, lame or the window could not be set up");
    return;
  }
  for (auto _ : st) {
    // The answer has to be in place before the click, which runs the dialog within the timed pass.
    b.dialogs.chooseFile(b.song);
    b.app->karaoke().loading.CmdCarica_Click();
    if (!b.app->window().controls().CmdPlw->isEnabled()) st.SkipWithError("not ready to play");
  }
}
BENCHMARK(BM_AudioSongLoadButton)->Unit(benchmark::kMillisecond);

void BM_AudioSongLoadToPlaying(benchmark::State& st) {
  Bench& b = bench();
  if (!b.ok) {
    st.SkipWithError("sox, lame or the window could not be set up");
    return;
  }
  Controls& c = b.app->window().controls();
  for (auto _ : st) {
    b.prepare();
    // prepare() calls the transport directly and not through the load button, so play is enabled
    // by hand.
    c.CmdPlw->setEnabled(true);
    b.audio->transport.CmdPlw_Click();
    if (BASS_ChannelIsActive(b.app->context().state.PlayChannel) != BASS_ACTIVE_PLAYING)
      st.SkipWithError("the song did not start");
    // Stopping and the events it leaves behind stay out of the measured time, and the next pass
    // starts from a stopped player.
    st.PauseTiming();
    b.audio->transport.CmdStw_Click();
    QCoreApplication::processEvents();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_AudioSongLoadToPlaying)->Unit(benchmark::kMillisecond);

}  // namespace
