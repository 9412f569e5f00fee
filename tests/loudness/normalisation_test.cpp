// "Normalise loudness" in the window: songs of every kind and loudness heard at the common
// loudness from their second load, measured once, beside the playing song, which keeps its
// own level; and the option in Opzioni kept in the options file.
#include "window/loudness/normalisation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>

#include "appdata/options_file.h"
#include "cli/cli.h"
#include "common/loudness.h"
#include "heard_output.h"
#include "loudness/loudness_gain.h"
#include "loudness/loudness_worker.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "record/wav_to_mp3.h"
#include "song_files.h"
#include "testdata.h"
#include "window/lyrics/lyrics_display.h"

namespace quorvel::testing {
namespace {

Loudness levelOf(const std::vector<float>& stereo, size_t from = 0) {
  from = std::min(from, stereo.size()) & ~size_t(1);
  return measureLoudness(stereo.data() + from, (stereo.size() - from) / 2);
}

// A chord with a beat.
double chord(int64_t i, int ch) {
  const double s = double(i) / 44100.0;
  const double f = ch == 0 ? 220.0 : 221.0;
  double v = std::sin(2 * std::numbers::pi * f * s) +
             0.7 * std::sin(2 * std::numbers::pi * f * 1.5 * s) +
             0.5 * std::sin(2 * std::numbers::pi * f * 2.52 * s);
  return v * (0.6 + 0.4 * std::cos(2 * std::numbers::pi * 2.0 * s));
}
// The chord driven into saturation: the dense sound of a loud master.
double saturated(int64_t i, int ch) {
  return std::tanh(3.0 * chord(i, ch));
}

constexpr double kSongSeconds = 8;

struct Song {
  const char* name;
  QString path;
  double ownLufs;  // of the file itself, for the audio songs
};

class Normalising : public HeardWindowFixture {
 protected:
  void SetUp() override {
    normaliseLoudness = true;
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
  }

  // An MP3 of `shape` at `lufs`, its true peak at most `maxPeakDb`.
  QString mp3At(const QString& name, double (*shape)(int64_t, int), double lufs, double maxPeakDb) {
    std::vector<float> raw(size_t(kSongSeconds * 44100) * 2);
    for (size_t i = 0; i < raw.size() / 2; ++i)
      for (int ch = 0; ch < 2; ++ch) raw[2 * i + size_t(ch)] = float(shape(int64_t(i), ch));
    const Loudness l = levelOf(raw);
    const double g = std::pow(10.0, (lufs - l.integratedLufs) / 20);
    EXPECT_LE(l.truePeakDb + 20 * std::log10(g), maxPeakDb) << name.toStdString();
    const QString wav = work.filePath(name + ".wav"), mp3 = work.filePath(name);
    writeWav(wav, kSongSeconds, [g, shape](int64_t i, int ch) { return float(g * shape(i, ch)); });
    record::cLameEncoder encoder;
    EXPECT_FALSE(record::encodeWavToMp3(encoder, wav, mp3).has_value()) << "no MP3";
    QFile::remove(wav);
    return mp3;
  }

  // A package of one backing track, built as quorvel-cli pack builds one.
  QString packageOf(const QString& track) {
    const QString folder = work.filePath("pkg");
    QDir().mkpath(folder);
    EXPECT_TRUE(QFile::copy(track, folder + "/BackingTrack.mp3"));
    const QString kpx = work.filePath("Serata.KPX");
    QString o, e;
    QTextStream os(&o), es(&e);
    cli::CliIo io{os, es};
    EXPECT_EQ(cli::runCli({"pack", folder, "-o", kpx}, cli::commands(), io), 0) << qPrintable(e);
    return kpx;
  }

  QTemporaryDir work;
};

TEST_F(Normalising, EverySongComesOutAtTheCommonLoudnessFromItsSecondLoad) {
  ASSERT_NO_FATAL_FAILURE(start());
  // MASTER at 10: what the device gets is the song's own level.
  controls().Slider1->setValue(0);
  ASSERT_FLOAT_EQ(BASS_GetVolume(), 1.0f);
  loudness::LoudnessWorker& worker = app->normalisation().worker();

  const QString loud = mp3At("loud.mp3", saturated, -8.0, -0.5);
  const std::vector<Song> songs{
      {"demo MIDI song", demoSong(), NAN},
      {"quiet MP3, peaks below -14 dBTP", mp3At("quiet.mp3", chord, -28.0, -14.0), -28.0},
      {"loud MP3", loud, -8.0},
      {"package of one track", packageOf(mp3At("backing.mp3", chord, -12.0, -1.0)), NAN},
  };
  std::printf("  %-34s %12s %12s %12s\n", "song", "1st LUFS", "2nd LUFS", "2nd dBTP");
  for (const Song& s : songs) {
    SCOPED_TRACE(s.name);
    const int before = worker.measurementsBegun();
    // First load: unknown, so heard at its own level (the AUDIO slider's half) while it is
    // measured, to its end.
    const bool midi = songKind(s.path) == SongKind::Midi;
    const std::vector<float> first = playInWindow(s.path, midi ? 5 : kSongSeconds);
    ASSERT_TRUE(worker.waitIdle(120000));
    EXPECT_GE(worker.measurementsBegun(), before + 1);
    const Loudness firstLevel = levelOf(first);
    if (!std::isnan(s.ownLufs)) {
      EXPECT_NEAR(firstLevel.integratedLufs, s.ownLufs + loudness::kAudioSliderStartDb, 1.0);
      // Measured long before the end, yet the level holds to the end.
      EXPECT_NEAR(levelOf(first, first.size() / 2).integratedLufs, firstLevel.integratedLufs, 0.5);
    }
    // Second load: the gain from the store at once, nothing measured again.
    const int measured = worker.measurementsBegun();
    const Loudness second = levelOf(playInWindow(s.path, 120));
    EXPECT_EQ(worker.measurementsBegun(), measured);
    std::printf("  %-34s %12.1f %12.1f %12.1f\n", s.name, firstLevel.integratedLufs,
                second.integratedLufs, second.truePeakDb);
    EXPECT_NEAR(second.integratedLufs, loudness::kTargetLufs, 1.0);
    EXPECT_LE(second.truePeakDb, loudness::kCeilingDbtp);
  }
}

TEST_F(Normalising, OnInANewOptionsFileKeptAsChosenAndOffLeavesSongsAsTheyAre) {
  // A library.db of someone else's is set aside at the first load, not a crash.
  ASSERT_TRUE(writeBytes(path("library.db"), std::string(3000, 'x')));
  ASSERT_NO_FATAL_FAILURE(start());
  QAction* entry = controls().mnutil->findChild<QAction*>("mnuNormalise");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), "Normalise loudness");
  EXPECT_TRUE(entry->isCheckable());
  EXPECT_TRUE(entry->isChecked());
  EXPECT_EQ(OptionsFile(dir.path()).text(kNormaliseOptionKey), "") << "written once chosen";

  entry->trigger();
  EXPECT_EQ(OptionsFile(dir.path()).text(kNormaliseOptionKey), "false");
  // Off: a song is neither measured nor levelled.
  const QString song = mp3At("quiet.mp3", chord, -28.0, -14.0);
  controls().Slider1->setValue(0);
  ::testing::internal::CaptureStderr();
  playInWindow(song, 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("a new one is made"), std::string::npos) << said;
  EXPECT_EQ(QDir(dir.path()).entryList({"library.db.damaged-*"}).size(), 1);
  const std::vector<float> again = playInWindow(song, 3);
  EXPECT_EQ(app->normalisation().worker().measurementsBegun(), 0);
  EXPECT_NEAR(levelOf(again).integratedLufs, -28.0 + loudness::kAudioSliderStartDb, 1.0);

  // The next start reads it back.
  app.reset();
  BASS_Free();
  ASSERT_NO_FATAL_FAILURE(start());
  entry = controls().mnutil->findChild<QAction*>("mnuNormalise");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->isChecked());
}

// When each lyric mark was heard: a second notification, right after the program's own.
struct HeardMarks {
  std::mutex m;
  std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> ticks;
};

void recordMark(HSYNC, DWORD channel, DWORD data, void* user) {
  auto* h = static_cast<HeardMarks*>(user);
  const auto now = std::chrono::steady_clock::now();
  BASS_MIDI_MARK mark{};
  if (!BASS_MIDI_StreamGetMark(channel, BASS_MIDI_MARK_LYRIC | BASS_MIDI_MARK_TICK, data, &mark))
    BASS_MIDI_StreamGetMark(channel, BASS_MIDI_MARK_TEXT | BASS_MIDI_MARK_TICK, data, &mark);
  std::lock_guard lk(h->m);
  h->ticks.emplace_back(mark.pos, now);
}

// Songs measured one after another all through a karaoke song: its syllables are still
// drawn as soon as they are heard.
TEST_F(Normalising, TheHighlightKeepsItsPaceWhileSongsAreMeasured) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Four-minute songs when the test files are there, else many copies of the demo.
  const std::filesystem::path longSong = testdataFile("midi/dwm__BON_JOVI.Its_my_life_K.mid");
  const bool haveLong = std::filesystem::is_regular_file(longSong);
  const QString source = haveLong ? QString::fromStdString(longSong.string()) : demoSong();
  const int copies = haveLong ? 8 : 30;
  loudness::LoudnessWorker& worker = app->normalisation().worker();
  for (int i = 0; i < copies; ++i) {
    const QString copy = work.filePath(QStringLiteral("busy%1.mid").arg(i));
    ASSERT_TRUE(QFile::copy(source, copy));
    worker.request(copy, path("chorium.SF2"));
  }

  app->karaoke().loading.loadFile(demoSong());
  PlayerState& s = state();
  HeardMarks heard;
  BASS_ChannelSetSync(s.PlayChannel, BASS_SYNC_MIDI_LYRIC, 0, &recordMark, &heard);
  BASS_ChannelSetSync(s.PlayChannel, BASS_SYNC_MIDI_TEXT, 0, &recordMark, &heard);
  using clock = std::chrono::steady_clock;
  std::vector<std::pair<double, clock::time_point>> drawn;
  app->karaoke().display.onDrawn = [&](const HighlightStep& step) {
    drawn.emplace_back(s.Lyrics.Units[size_t(step.Unit)].Time, clock::now());
  };
  controls().Cmd_play->click();
  const auto began = clock::now();
  std::optional<double> measuredAfterS;  // of play
  runEventsUntil(
      [&] {
        if (!measuredAfterS && worker.waitIdle(0))
          measuredAfterS = std::chrono::duration<double>(clock::now() - began).count();
        return s.NextUnit >= int32_t(s.Lyrics.Units.size());
      },
      25000);
  app->karaoke().display.onDrawn = nullptr;
  controls().Cmd_Stop->click();
  ASSERT_TRUE(worker.waitIdle(300000));
  if (!measuredAfterS) measuredAfterS = std::chrono::duration<double>(clock::now() - began).count();

  std::vector<double> delays;
  {
    std::lock_guard lk(heard.m);
    for (const auto& [time, at] : drawn) {
      if (time <= 0) continue;  // the first page, drawn at once
      const auto it = std::find_if(heard.ticks.begin(), heard.ticks.end(), [&](const auto& h) {
        return h.first * s.MsPerTick >= time - 1e-6;
      });
      if (it != heard.ticks.end())
        delays.push_back(std::chrono::duration<double, std::milli>(at - it->second).count());
    }
  }
  ASSERT_GE(delays.size(), 20u);
  std::sort(delays.begin(), delays.end());
  const double median = delays[delays.size() / 2];
  const double p99 = delays[std::min(delays.size() - 1, size_t(double(delays.size()) * 0.99))];
  std::printf(
      "%d songs measured in the first %.1f s of play; highlight delay over %zu units: "
      "median %.2f ms, p99 %.2f ms, max %.2f ms\n",
      worker.measurementsBegun(), *measuredAfterS, delays.size(), median, p99, delays.back());
  EXPECT_EQ(worker.measurementsBegun(), copies + 1) << "and the song playing";
  // Syllables were drawn while the measuring ran.
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(*measuredAfterS, std::chrono::duration<double>(drawn.front().second - began).count());
  // The bounds the highlight is held to without anything measured beside it.
  EXPECT_GE(delays.front(), -5.0);
  EXPECT_LT(median, 50.0);
  EXPECT_LT(p99, 200.0);
}

}  // namespace
}  // namespace quorvel::testing
