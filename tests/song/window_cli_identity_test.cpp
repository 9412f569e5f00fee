// What quorvel-cli render writes is what the window plays: the same song at the same key
// and tempo gives the same samples, rendered once through the command line and once
// through the window's own load, sliders and play button on the null output.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "record/wav_to_mp3.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "smf_writer.h"
#include "song_files.h"
#include "wav_reader.h"
#include "window/context/controls.h"
#include "window/context/subsystems.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// Longer than the slowest case plays in real time.
constexpr int kPlayTimeoutMs = 30000;

QByteArray nameBytes(const QString& path) {
  return QFile::encodeName(path);
}

// What a channel plays, written to `wav` as it plays.
bool startCapture(HSTREAM channel, const QString& wav) {
  return BASS_Encode_Start(channel, nameBytes(wav).constData(),
                           BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT, nullptr, nullptr) != 0;
}

// About two and a half seconds at 120 then 90 beats per minute: a melody, a bass line
// and drums, which the key leaves where they are.
std::vector<uint8_t> tempoChangeSong() {
  Track t;
  t.tempo(0, 500000);
  t.ev(0, {0xC0, 0});
  t.ev(0, {0xC1, 33});
  const uint8_t melody[] = {60, 64, 67, 72, 71, 67, 64, 62};
  for (int i = 0; i < 8; ++i) {
    t.ev(i == 0 ? 0 : 80, {0x90, melody[i], 96});
    if (i % 2 == 0) t.ev(0, {0x91, uint8_t(36 + i), 90});
    t.ev(0, {0x99, uint8_t(i % 2 ? 38 : 36), 100});
    t.ev(160, {0x80, melody[i], 0});
    if (i % 2 == 0) t.ev(0, {0x81, uint8_t(36 + i), 0});
    t.ev(0, {0x89, uint8_t(i % 2 ? 38 : 36), 0});
    if (i == 3) t.tempo(0, 666667);  // from the fifth note on: 90 beats per minute
  }
  t.end(240);
  return smfFile(0, 480, {t});
}

// A chord over clicks, different in the two channels: pitch and time both show.
float chordWithClicks(int64_t i, int ch) {
  const double s = double(i) / 44100.0;
  const double f = ch == 0 ? 220.0 : 246.94;
  double v = 0.18 * std::sin(2 * std::numbers::pi * f * s) +
             0.12 * std::sin(2 * std::numbers::pi * f * 1.25 * s) +
             0.10 * std::sin(2 * std::numbers::pi * f * 1.5 * s);
  const double phase = std::fmod(s, 0.25);
  if (phase < 0.01) v += 0.4 * std::sin(2 * std::numbers::pi * 2000.0 * s) * (1 - phase / 0.01);
  return float(v);
}

// The singer of an armed take. The audio play button puts the key and tempo sliders back
// to 0 before it makes the stream, so a person sets them after pressing play; the count-in
// is where that happens before the first sample is rendered. They start the take on the
// song's stream there and set the key and tempo they sing at.
class CountInSinger final : public Recorder {
 public:
  void createEncoder() override {}
  void Encode_Wave() override {
    started = startCapture(ctx->state.PlayChannel, take);
    ctx->controls->SldMp3[0]->setValue(key);
    ctx->controls->SldMp3[1]->setValue(tempo);
  }
  bool FinishRecording(const QString&) override { return false; }

  AppContext* ctx = nullptr;
  QString take;
  int key = 0, tempo = 0;
  bool started = false;
};

class WindowCliIdentity : public WindowFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(addSoundFont()); }
  void TearDown() override {
    if (app) ctx().subsystems.plugRecorder(nullptr);
    WindowFixture::TearDown();
  }

  QString soundFont() const { return path("chorium.SF2"); }
  QString out(const std::string& name) const { return work.filePath(QString::fromStdString(name)); }

  // quorvel-cli render SONG -o OUT --key K --tempo T, with the window's SoundFont.
  void renderCli(const QString& song, int key, int tempo, const QString& wav) {
    QString o, e;
    QTextStream os(&o), es(&e);
    cli::CliIo io{os, es};
    const int code = cli::runCli({"render", song, "-o", wav, "--key", QString::number(key),
                                  "--tempo", QString::number(tempo), "--soundfont", soundFont()},
                                 cli::commands(), io);
    ASSERT_EQ(code, 0) << qPrintable(e);
  }

  // Frame for frame the same, over the whole of the command line's render. `runsOn`: the
  // window's capture may hold more after it, which is no longer the song (an audio song's
  // stream loops until the end notification frees it, a block or so later).
  void expectSame(const QString& cliWav, const QString& windowWav, const std::string& name,
                  bool runsOn) {
    const WavFile cli = readWav(nameBytes(cliWav).toStdString());
    const WavFile win = readWav(nameBytes(windowWav).toStdString());
    ASSERT_TRUE(cli.opened && win.opened);
    const std::vector<int16_t> a = cli.pcm16(), b = win.pcm16();
    // Two silences would be the same too.
    ASSERT_GT(cli.frames, 44100 / 2) << "the render is not the song";
    ASSERT_GT(*std::max_element(a.begin(), a.end()), 300) << "the render is silent";
    bool same = runsOn ? b.size() >= a.size() : b.size() == a.size();
    size_t firstDiff = std::min(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
      if (a[i] != b[i]) {
        firstDiff = i;
        same = false;
        break;
      }
    if (same) return;
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/identity");
    QDir().mkpath(dir);
    const QString keptCli = dir + "/" + QString::fromStdString(name) + "_cli.wav";
    const QString keptWin = dir + "/" + QString::fromStdString(name) + "_window.wav";
    QFile::remove(keptCli);
    QFile::remove(keptWin);
    QFile::copy(cliWav, keptCli);
    QFile::copy(windowWav, keptWin);
    ADD_FAILURE() << name << ": the window's samples differ from the command line's from sample "
                  << firstDiff << " (frame " << firstDiff / 2 << ", channel " << firstDiff % 2
                  << "); " << a.size() << " samples rendered, " << b.size()
                  << " played; both kept as " << qPrintable(keptCli) << " and "
                  << qPrintable(keptWin);
  }

  QTemporaryDir work;
  CountInSinger singer;  // outlives the window
};

TEST_F(WindowCliIdentity, MidiSongAtTheTempoAndKeySliders) {
  const QString song = work.filePath("tempo_change.mid");
  ASSERT_TRUE(writeBytes(song, asString(tempoChangeSong())));
  // SldTempo and Vscroll1 as they stand; Vscroll1 counts down, so 3 is three semitones down.
  const struct {
    const char* name;
    int tempo, key, volume;
  } cases[] = {
      {"midi_tempo0_key-3", 0, 3, 5},
      {"midi_tempo10_key0", 10, 0, 5},
      {"midi_tempo20_key+5", 20, -5, 5},
      // A song starts at half the SoundFont volume whatever Sldvol shows.
      {"midi_tempo10_key0_sldvol1", 10, 0, 1},
  };
  // The command line takes the labels' units: semitones up, percent faster.
  for (const auto& k : cases)
    ASSERT_NO_FATAL_FAILURE(
        renderCli(song, -k.key, -5 * (k.tempo - 10), out(std::string(k.name) + "_cli.wav")));

  // One session: the songs one after another, as `quorvel FILE` loads them.
  ASSERT_NO_FATAL_FAILURE(start());
  Controls& c = controls();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const QString windowWav = out(std::string(k.name) + "_window.wav");
    app->karaoke().loading.loadFile(song);
    ASSERT_TRUE(c.Cmd_play->isEnabled()) << "the song did not load";
    c.SldTempo->setValue(k.tempo);
    c.Vscroll1->setValue(k.key);
    c.Sldvol->setValue(k.volume);
    // The stream play will play is made at load; nothing of it is rendered yet.
    ASSERT_TRUE(startCapture(state().PlayChannel, windowWav));
    c.Cmd_play->click();
    ASSERT_TRUE(runEventsUntil([&] { return QFileInfo::exists(windowWav); }, kPlayTimeoutMs))
        << "the song did not end";
    // The window's own end of the song, before the next is loaded.
    ASSERT_TRUE(runEventsUntil([&] { return c.Cmd_play->isEnabled(); }, kPlayTimeoutMs));
    expectSame(out(std::string(k.name) + "_cli.wav"), windowWav, k.name, false);
  }
}

TEST_F(WindowCliIdentity, Mp3AtTheKeyAndTempoSliders) {
  const QString wav = work.filePath("chord.wav");
  const QString song = work.filePath("chord.mp3");
  writeWav(wav, 2.0, chordWithClicks);
  record::cLameEncoder encoder;
  ASSERT_FALSE(record::encodeWavToMp3(encoder, wav, song).has_value())
      << "the MP3 could not be made";
  // SldMp3(0) in semitones and SldMp3(1) in percent.
  const struct {
    const char* name;
    int key, tempo;
  } cases[] = {
      {"mp3_key-2_tempo-20", -2, -20},
      {"mp3_key0_tempo0", 0, 0},
      {"mp3_key+3_tempo+20", 3, 20},
      {"mp3_key+3_tempo-20", 3, -20},
  };
  // An audio song's labels show its sliders' own values.
  for (const auto& k : cases)
    ASSERT_NO_FATAL_FAILURE(renderCli(song, k.key, k.tempo, out(std::string(k.name) + "_cli.wav")));

  ASSERT_NO_FATAL_FAILURE(start());
  singer.ctx = &ctx();
  ctx().subsystems.plugRecorder(&singer);
  Controls& c = controls();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    singer.take = out(std::string(k.name) + "_window.wav");
    singer.key = k.key;
    singer.tempo = k.tempo;
    singer.started = false;
    app->karaoke().loading.loadFile(song);
    ASSERT_TRUE(c.CmdPlw->isEnabled()) << "the song did not load";
    // Armed as the record button arms a take; the singer stands in for the recorder.
    state().RecordArmed = true;
    c.CmdPlw->click();
    ASSERT_TRUE(singer.started) << "no take was started on the song's stream";
    ASSERT_TRUE(runEventsUntil([&] { return QFileInfo::exists(singer.take); }, kPlayTimeoutMs))
        << "the song did not end";
    c.CmdStw->click();  // the take is over
    expectSame(out(std::string(k.name) + "_cli.wav"), singer.take, k.name, true);
  }
}

}  // namespace
}  // namespace quorvel::testing
