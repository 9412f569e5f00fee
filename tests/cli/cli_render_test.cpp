// render and bpm, measured on the WAV files they write.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "cli_test_support.h"
#include "testdata.h"
#include "wav_reader.h"

namespace quorvel::cli::testing {
namespace {

constexpr int kRate = 44100;
const char* const kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Wav {
  int rate = 0, channels = 0;
  std::vector<float> left;  // first channel
  double seconds() const { return rate ? double(left.size()) / rate : 0; }
};

// What the program writes is 16-bit PCM.
Wav readWav(const QString& path) {
  const quorvel::testing::WavFile f =
      quorvel::testing::readWav(QFile::encodeName(path).toStdString());
  if (f.opened) {
    EXPECT_EQ(f.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  }
  return {f.rate, f.channels, f.channel(0)};
}

void writeWav(const QString& path, const std::vector<float>& mono) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> st;
  for (float v : mono) st.insert(st.end(), {v, v});
  sf_writef_float(f, st.data(), sf_count_t(mono.size()));
  sf_close(f);
}

// Frequency of the strongest partial of `n` samples from `from`: Hann window, a long FFT
// and a Gaussian fit over the peak bin and its neighbours.
double peakHz(const std::vector<float>& x, size_t from, size_t n = 1 << 17) {
  if (from + n > x.size()) return 0;
  std::vector<float> in(n);
  std::vector<fftwf_complex> out(n / 2 + 1);
  for (size_t i = 0; i < n; ++i)
    in[i] = x[from + i] * float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n)));
  fftwf_plan p = fftwf_plan_dft_r2c_1d(int(n), in.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(p);
  fftwf_destroy_plan(p);
  std::vector<double> mag(out.size());
  for (size_t k = 0; k < out.size(); ++k) mag[k] = std::hypot(out[k][0], out[k][1]);
  size_t k = 1;
  for (size_t j = 2; j + 1 < mag.size(); ++j)
    if (mag[j] > mag[k]) k = j;
  const double a = std::log(mag[k - 1]), b = std::log(mag[k]), c = std::log(mag[k + 1]);
  const double shift = 0.5 * (a - c) / (a - 2 * b + c);
  return (double(k) + shift) * kRate / double(n);
}

double cents(double f, double ref) {
  return 1200 * std::log2(f / ref);
}

class CliRender : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(name); }
  QString write(const char* name, const QByteArray& bytes) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  static void keepArtifact(const QString& wav, const std::string& name) {
    std::error_code ec;
    std::filesystem::copy_file(wav.toStdString(), quorvel::testing::artifactsDir() / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  QTemporaryDir dir_;
};

TEST_F(CliRender, AudioKeyAndTempo) {
  constexpr double kHz = 440, kSeconds = 10;
  std::vector<float> tone(size_t(kSeconds * kRate));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = float(0.5 * std::sin(2 * std::numbers::pi * kHz * double(i) / kRate));
  const QString in = path("tone.wav");
  writeWav(in, tone);

  struct Case {
    const char *key, *tempo;
    double semitones, speed;
  } const cases[] = {{"8", "0", 8, 1.0},   {"-8", "0", -8, 1.0}, {"0", "30", 0, 1.3},
                     {"0", "-30", 0, 0.7}, {"2", "10", 2, 1.1},  {"+3", "-20", 3, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + c.key + " tempo " + c.tempo);
    const QString out = path("out.wav");
    const CliRun r = run({"render", in, "-o", out, "--key", c.key, "--tempo", c.tempo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Wav w = readWav(out);
    EXPECT_EQ(w.rate, kRate);
    EXPECT_EQ(w.channels, 2);
    const double want = kSeconds / c.speed;
    EXPECT_NEAR(w.seconds(), want, want * 0.002);
    const double hz = peakHz(w.left, w.left.size() / 2 - (1 << 16));
    EXPECT_NEAR(cents(hz, kHz), 100 * c.semitones, 2) << hz << " Hz";
    keepArtifact(out, std::string("cli_render_key") + c.key + "_tempo" + c.tempo + ".wav");
  }

  // A song package takes the same units: its one track, two semitones up, 10 % faster.
  const QString folder = path("pkg");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(in, folder + "/tone.wav"));
  const QString package = path("tone.KPX");
  const CliRun packed = run({"pack", folder, "-o", package});
  ASSERT_EQ(packed.code, 0) << packed.err.toStdString();
  {
    const QString out = path("package.wav");
    const CliRun r = run({"render", package, "-o", out, "--key", "2", "--tempo", "10"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Wav w = readWav(out);
    EXPECT_NEAR(w.seconds(), kSeconds / 1.1, kSeconds / 1.1 * 0.005);
    const double hz = peakHz(w.left, w.left.size() / 2 - (1 << 16));
    EXPECT_NEAR(cents(hz, kHz), 200, 2) << hz << " Hz";
  }

  // Rendering over the input itself replaces it only with the finished result.
  const CliRun self = run({"render", in, "-o", in, "--tempo", "30"});
  ASSERT_EQ(self.code, 0) << self.err.toStdString();
  EXPECT_NEAR(readWav(in).seconds(), kSeconds / 1.3, kSeconds / 1.3 * 0.002);
}

// Start of the first sound after at least `gap` seconds of silence, from `after` on: the
// first 1 ms block above the noise floor that leads to a loud block within 50 ms.
double onsetAfterSilence(const Wav& w, double after, double gap = 1.0) {
  float peak = 0;
  for (float v : w.left) peak = std::max(peak, std::fabs(v));
  const size_t block = size_t(w.rate) / 1000;
  const size_t blocks = w.left.size() / block;
  auto level = [&](size_t b) {
    float m = 0;
    for (size_t i = b * block; i < (b + 1) * block; ++i) m = std::max(m, std::fabs(w.left[i]));
    return m;
  };
  size_t quiet = 0;
  for (size_t b = size_t(after * 1000); b < blocks; ++b) {
    if (level(b) < 0.005f * peak) {
      ++quiet;
      continue;
    }
    if (quiet >= size_t(gap * 1000))
      for (size_t k = b; k < std::min(blocks, b + 50); ++k)
        if (level(k) > 0.05f * peak) return double(b * block) / w.rate;
    quiet = 0;
  }
  return -1;
}

TEST_F(CliRender, MidiTempoAndKey) {
  if (!QFileInfo::exists(kFont)) GTEST_SKIP() << kFont << " not installed";
  // Two notes 16 quarters apart; the tempo drops from 500000 to 400000 us after 8 quarters,
  // so the second note starts at 4 + 3.2 = 7.2 s, times the tempo slider's factor.
  Track conductor;
  conductor.tempoAt(0, 500000).tempoAt(8 * 480, 400000);
  Track flute;
  flute.at(0, {0xC0, 73}).noteAt(0, 240, 69).noteAt(16 * 480, 17 * 480, 69);
  const QString song = write("tempo.mid", smf(1, 480, {conductor.endAt(0), flute.endAt(18 * 480)}));

  // Also through the application folder's SoundFont, named in another letter case.
  const QString appDir = path("app");
  ASSERT_TRUE(QDir().mkpath(appDir));
  ASSERT_TRUE(QFile::link(kFont, appDir + "/Chorium.sf2"));
  struct Case {
    const char* tempo;
    double onset;
  } const cases[] = {{"0", 7.2}, {"50", 7.2 * 2 / 3}, {"-50", 7.2 * 2}, {"20", 7.2 / 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tempo ") + c.tempo);
    const QString out = path("tempo.wav");
    const CliRun r = run({"render", song, "-o", out, "--tempo", c.tempo, "--app-dir", appDir});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Wav w = readWav(out);
    EXPECT_NEAR(onsetAfterSilence(w, 0.5), c.onset, c.onset * 0.005);
    keepArtifact(out, std::string("cli_render_midi_tempo") + c.tempo + ".wav");
  }

  // Ten semitones up sounds the flute like the note written there (same SoundFont zone, so
  // the same sample tuning), and about 1000 cents above the note itself.
  auto heldNote = [&](const char* name, uint8_t key) {
    Track held;
    held.at(0, {0xC0, 73}).noteAt(0, 8 * 480, key);
    return write(name, smf(0, 480, {held.endAt(8 * 480)}));
  };
  auto pitch = [&](const QString& song, const char* key) {
    const QString out = path("key.wav");
    const CliRun r = run({"render", song, "-o", out, "--key", key, "--soundfont", kFont});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const Wav w = readWav(out);
    return peakHz(w.left, size_t(w.rate));  // from 1 s into the 4 s note
  };
  const QString a4 = heldNote("a4.mid", 69);
  const double plain = pitch(a4, "0");
  const double moved = pitch(a4, "10");
  const double written = pitch(heldNote("g5.mid", 79), "0");
  EXPECT_NEAR(cents(moved, written), 0, 2) << moved << " Hz vs " << written << " Hz";
  EXPECT_NEAR(cents(moved, plain), 1000, 30) << plain << " Hz -> " << moved << " Hz";
}

TEST_F(CliRender, BpmOfAClickTrack) {
  for (int bpm : {100, 128}) {
    SCOPED_TRACE(bpm);
    // 40 s of short decaying 1 kHz clicks; only the first 30 s are looked at.
    std::vector<float> clicks(size_t(40 * kRate));
    const double beat = 60.0 / bpm;
    for (double t = 0; t < 40; t += beat)
      for (size_t i = 0; i < size_t(0.03 * kRate); ++i) {
        const size_t at = size_t(t * kRate) + i;
        if (at < clicks.size())
          clicks[at] = float(0.8 * std::exp(-double(i) / (0.005 * kRate)) *
                             std::sin(2 * std::numbers::pi * 1000 * double(i) / kRate));
      }
    const QString wav = path("clicks.wav");
    writeWav(wav, clicks);
    const CliRun r = run({"bpm", wav});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NEAR(r.out.trimmed().toInt(), bpm, 1) << r.out.toStdString();
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
