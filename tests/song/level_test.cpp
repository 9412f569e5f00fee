// How loud songs come out: quorvel-cli render of the demo and of real-world MIDI files,
// and what the window hands the output device at its default sliders, beside an MP3
// mastered at -14 LUFS; and that a song's first block already plays at the sliders.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "common/loudness.h"
#include "heard_output.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "record/wav_to_mp3.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "song_files.h"
#include "testdata.h"
#include "wav_reader.h"
#include "window/context/controls.h"

namespace quorvel::testing {
namespace {

// Peaks a song may reach at the default sliders: loud enough to be heard beside an MP3
// backing, with headroom for the loudest arrangement.
constexpr double kLowestPeakDb = -9.0;
constexpr double kHighestPeakDb = -1.0;

struct LevelRow {
  std::string name;
  Loudness level;
};

void printTable(const char* title, const std::vector<LevelRow>& rows) {
  std::printf("%s\n  %-44s %9s %9s %9s\n", title, "song", "LUFS", "peak dB", "TP dBTP");
  for (const LevelRow& r : rows)
    std::printf("  %-44s %9.1f %9.1f %9.1f\n", r.name.c_str(), r.level.integratedLufs,
                r.level.samplePeakDb, r.level.truePeakDb);
}

// The demo and the real-world songs the levels are held to.
std::vector<QString> levelSongs() {
  std::vector<QString> songs{demoSong()};
  const std::filesystem::path dir = testdataFile("midi");
  if (!std::filesystem::is_directory(dir)) return songs;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("dmidiplayer__", 0) == 0 || n.rfind("dwm__", 0) == 0) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) songs.push_back(QString::fromStdString((dir / n).string()));
  return songs;
}

std::string baseName(const QString& path) {
  return QFileInfo(path).fileName().toStdString();
}

Loudness levelOf(const std::vector<float>& stereo) {
  return measureLoudness(stereo.data(), stereo.size() / 2);
}

class MidiLevel : public HeardWindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(addSoundFont()); }

  // quorvel-cli render SONG at the default sliders, with the window's SoundFont.
  Loudness renderLevel(const QString& song) {
    const QString wav = work.filePath(QFileInfo(song).fileName() + ".wav");
    QString o, e;
    QTextStream os(&o), es(&e);
    cli::CliIo io{os, es};
    const int code = cli::runCli({"render", song, "-o", wav, "--soundfont", path("chorium.SF2")},
                                 cli::commands(), io);
    EXPECT_EQ(code, 0) << qPrintable(e);
    const WavFile w = readWav(QFile::encodeName(wav).toStdString());
    EXPECT_TRUE(w.opened);
    QFile::remove(wav);
    return levelOf(w.samples);
  }

  QTemporaryDir work;
};

TEST_F(MidiLevel, RenderedSongsPeakInTheirBoundsAndNeverClip) {
  std::vector<LevelRow> rows;
  for (const QString& song : levelSongs()) {
    SCOPED_TRACE(baseName(song));
    const Loudness l = renderLevel(song);
    rows.push_back({baseName(song), l});
    EXPECT_GE(l.samplePeakDb, kLowestPeakDb);
    EXPECT_LE(l.samplePeakDb, kHighestPeakDb);
    EXPECT_LE(l.truePeakDb, 0.0) << "clips between the samples";
  }
  printTable("quorvel-cli render, default sliders", rows);
  EXPECT_GT(rows.size(), 1u) << "no testdata songs";
}

// A chord with a beat, steady enough for its loudness to be set exactly.
float backing(int64_t i, int ch) {
  const double s = double(i) / 44100.0;
  const double f = ch == 0 ? 220.0 : 221.0;
  double v = std::sin(2 * std::numbers::pi * f * s) +
             0.7 * std::sin(2 * std::numbers::pi * f * 1.5 * s) +
             0.5 * std::sin(2 * std::numbers::pi * f * 2.52 * s);
  v *= 0.6 + 0.4 * std::cos(2 * std::numbers::pi * 2.0 * s);
  return float(v);
}

TEST_F(MidiLevel, TheWindowPlaysTheDemoAsLoudAsAnMp3Backing) {
  // The MP3 is mastered at -14 LUFS: its generator scaled so that its samples measure so.
  const double seconds = 12;
  std::vector<float> raw(size_t(seconds * 44100) * 2);
  for (size_t i = 0; i < raw.size() / 2; ++i)
    for (int ch = 0; ch < 2; ++ch) raw[2 * i + size_t(ch)] = backing(int64_t(i), ch);
  const float gain = float(std::pow(10.0, (-14.0 - levelOf(raw).integratedLufs) / 20));
  const QString wav = work.filePath("backing.wav"), mp3 = work.filePath("backing.mp3");
  writeWav(wav, seconds, [gain](int64_t i, int ch) { return gain * backing(i, ch); });
  record::cLameEncoder encoder;
  ASSERT_FALSE(record::encodeWavToMp3(encoder, wav, mp3).has_value()) << "no MP3";
  const Loudness mastered = renderLevel(mp3);
  ASSERT_NEAR(mastered.integratedLufs, -14.0, 0.5) << "the backing is not mastered at -14 LUFS";

  ASSERT_NO_FATAL_FAILURE(start());
  const Loudness audioSong = levelOf(playInWindow(mp3, seconds));
  const Loudness demo = levelOf(playInWindow(demoSong(), 120));
  printTable("the window, default sliders",
             {{"backing.mp3 (-14 LUFS)", audioSong}, {baseName(demoSong()), demo}});
  EXPECT_NEAR(demo.integratedLufs, audioSong.integratedLufs, 3.0);
  const double master = 20 * std::log10(0.5);
  EXPECT_GE(demo.samplePeakDb, kLowestPeakDb + master);
  EXPECT_LE(demo.samplePeakDb, kHighestPeakDb + master);
}

// What the window plays is the render turned down by MASTER at 5 and by the melody guide,
// off after a load; a song that reaches the ceiling in its first half minute is still held.
TEST_F(MidiLevel, TheWindowPlaysTheSongsInTheirBoundsBelowMaster) {
  QUORVEL_REQUIRE_TESTDATA();
  ASSERT_NO_FATAL_FAILURE(start());
  const double master = 20 * std::log10(0.5);
  std::vector<LevelRow> rows;
  for (const QString& song : levelSongs()) {
    if (song == demoSong()) continue;  // held to the MP3 backing above
    SCOPED_TRACE(baseName(song));
    const Loudness l = levelOf(playInWindow(song, 30));
    rows.push_back({baseName(song), l});
    EXPECT_GE(l.samplePeakDb, kLowestPeakDb + master);
    EXPECT_LE(l.samplePeakDb, kHighestPeakDb + master);
  }
  printTable("the window, default sliders, first 30 s", rows);
}

// The sliders' volumes are in force from the first block the device gets: at start-up and
// after the library restart a package mixdown makes, when the master volume is the
// library's default until something sets it.
TEST_F(MidiLevel, TheFirstBlockPlaysAtTheSliders) {
  constexpr float kTone = 0.5f;
  const QString song = work.filePath("tone.wav");
  writeWav(song, 2.0, [](int64_t i, int) {
    return kTone * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100.0));
  });
  ASSERT_NO_FATAL_FAILURE(start());
  const struct {
    const char* name;
    bool restart;
  } cases[] = {{"start-up", false}, {"after the mixdown's restart", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.restart) {
      BASS_Free();
      state().PlayChannel = 0;
      ASSERT_TRUE(life().PerPausa());
    }
    // AUDIO 50 and MASTER 5: half of half.
    const double expected = 20 * std::log10(kTone * 0.5 * 0.5);
    const std::vector<float> first = playInWindow(song, 0.05);
    ASSERT_GE(first.size(), 2u * 512);
    // The first block, and every one after it up to 50 ms.
    for (size_t from = 0; from + 2 * 512 <= first.size(); from += 2 * 512) {
      SCOPED_TRACE(from / 2);
      float peak = 0;
      for (size_t i = from; i < from + 2 * 512; ++i) peak = std::max(peak, std::fabs(first[i]));
      EXPECT_NEAR(20 * std::log10(peak), expected, 0.2);
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
