// Song packages of three 3-minute MP3 tracks on a real (offscreen) main window: the
// preparation (extraction into TMPK and the mixer of tempo streams), its two windowless
// steps alone, and the process CPU while the package plays at +10 % tempo and +2 semitones.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench_app.h"
#include "package/package_mix.h"
#include "package/package_reader.h"
#include "platform/ui/button.h"
#include "platform/ui/pause.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/slider.h"
#include "platform/zip/zip_archive.h"
#include "shell/core_app.h"
#include "window/context/controls.h"
#include "window/package/package_side.h"
#include "window/playback/audio_transport.h"

namespace {

using namespace quorvel;

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct PackageBench {
  QTemporaryDir dir;
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  struct StaysOpen final : ProgramEnding {
    void closeOtherWindows() override {}
    void endProgram(int) override {}
  } staysOpen;
  std::unique_ptr<CoreApp> app;
  QString package;
  bool ok = false;

  PackageBench() {
    quorvel::bench::ensureApplication();
    // Three minutes of a chord at 128 kbit/s, as a take's tracks are; the same audio for
    // the backing, the voice and the source song.
    const QString wav = dir.filePath("in.wav");
    const QString mp3 = dir.filePath("in.mp3");
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth", "180", "sine",
                                  "220", "sine", "330", "vol", "0.2"}) != 0)
      return;
    if (QProcess::execute("lame", {"--quiet", "-b", "128", wav, mp3}) != 0) return;
    QFile in(mp3);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray audio = in.readAll();
    package = dir.filePath("Bench.KPX");
    zip::Archive a;
    QString error;
    if (!a.create(package, &error)) return;
    for (const char* name : {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"})
      if (!a.addBytes(QString::fromLatin1(name), audio, &error)) return;
    if (!a.addBytes("LIRICA.LRC", "[00:01]LA LA\r\n[00:03]LA\r\n", &error)) return;
    if (!a.addBytes("Bench.txt", "Bench\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", &error)) return;
    if (!a.close(&error)) return;

    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    app = std::make_unique<CoreApp>(dialogs, pause, f);
    app->context().plugEnding(&staysOpen);
    app->context().outputDevice = 0;
    if (!app->start()) return;
    ok = true;
  }
  ~PackageBench() {
    if (app) app->context().plugEnding(nullptr);
    app.reset();
    BASS_Free();
  }
  PlayerState& state() { return app->context().state; }
  // The preparation at load: what LOAD FILE runs once the package is chosen.
  void prepareAtLoad() {
    state().SongPath = package;
    state().StreamReady = true;
    app->audio().transport.PlayAudio();
  }
};

PackageBench& bench() {
  static PackageBench& b = quorvel::bench::keepUntilRelease(new PackageBench);
  return b;
}

#define NEEDS_BENCH(b)                                               \
  if (!(b).ok) {                                                     \
    st.SkipWithError("sox, lame or the window could not be set up"); \
    return;                                                          \
  }

// Clear, library restart, extraction of ~8.6 MB into TMPK, the mixer, lyrics and length.
void BM_PackagePreparation(benchmark::State& st) {
  PackageBench& b = bench();
  NEEDS_BENCH(b);
  for (auto _ : st) {
    b.prepareAtLoad();
    if (b.state().Tracks.TrackCount != 3) st.SkipWithError("the package gave no three tracks");
  }
}
BENCHMARK(BM_PackagePreparation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two steps alone, without the window: extraction, then the mixer of tempo streams.
void BM_PackageExtraction(benchmark::State& st) {
  PackageBench& b = bench();
  NEEDS_BENCH(b);
  const QString folder = b.dir.filePath("extract");
  for (auto _ : st) {
    const package::PackageTracks t = package::Decrypt(b.package, folder);
    if (t.names.size() != 3) st.SkipWithError("the package gave no three tracks");
  }
}
BENCHMARK(BM_PackageExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackageMixer(benchmark::State& st) {
  PackageBench& b = bench();
  NEEDS_BENCH(b);
  const package::PackageTracks t = package::Decrypt(b.package, b.dir.filePath("extract"));
  for (auto _ : st) {
    TrackTable table;
    const HSTREAM mixer = package::mixPackageTracks(t, table);
    if (!mixer || table.TrackCount != 3) st.SkipWithError("no mixer");
    st.PauseTiming();
    BASS_StreamFree(mixer);
    for (const HSTREAM h : table.TrackStreams) BASS_StreamFree(h);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_PackageMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The package played through the window's play button with the package tempo at +10 %
// and its key at +2 (every track stretched and transposed), on the null output: process
// CPU over three seconds of play, in percent of one core.
void BM_PackagePlayingCpu(benchmark::State& st) {
  PackageBench& b = bench();
  NEEDS_BENCH(b);
  Controls& c = b.app->window().controls();
  for (auto _ : st) {
    b.prepareAtLoad();
    c.CmdPlw->setEnabled(true);
    c.CmdPlw->click();
    c.Hstempo->setValue(10);
    c.HscrollTempo->setValue(2);
    if (BASS_ChannelIsActive(b.state().PlayChannel) != BASS_ACTIVE_PLAYING)
      st.SkipWithError("the package did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // decode-ahead under way
    const double c0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    // The window's timers run as they do while a singer watches.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.counters["cpu_pct"] = 100.0 * (processCpuSeconds() - c0) / wall;
    c.CmdStw->click();
  }
}
BENCHMARK(BM_PackagePlayingCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same mix without the window: the mixer and its three tempo streams alone.
void BM_PackageMixPlayingCpu(benchmark::State& st) {
  PackageBench& b = bench();
  NEEDS_BENCH(b);
  const package::PackageTracks t = package::Decrypt(b.package, b.dir.filePath("extract"));
  for (auto _ : st) {
    TrackTable table;
    const HSTREAM mixer = package::mixPackageTracks(t, table);
    for (const HSTREAM h : table.TrackStreams) {
      BASS_ChannelSetAttribute(h, BASS_ATTRIB_TEMPO, 10);
      BASS_ChannelSetAttribute(h, BASS_ATTRIB_TEMPO_PITCH, 2);
    }
    BASS_ChannelPlay(mixer, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double c0 = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    st.counters["cpu_pct"] = 100.0 * (processCpuSeconds() - c0) / 3.0;
    BASS_StreamFree(mixer);
    for (const HSTREAM h : table.TrackStreams) BASS_StreamFree(h);
  }
}
BENCHMARK(BM_PackageMixPlayingCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
