// quorvel-cli loudness: one JSON document for all the songs, each with its loudness, its
// true peak and the gain the player applies, or why it could not be measured.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "cli_test_support.h"
#include "common/loudness.h"
#include "song_files.h"

namespace quorvel::cli::testing {
namespace {

// Runs the loudness command once on a generated tone, the demo MIDI song, digital silence and a
// path with no file, then reads each result by its position in the songs array. What the tone
// should give comes from calling measureLoudness directly on the same samples, while the MIDI
// song's gain is recomputed from the loudness and peak it reports. A second test expects refused
// arguments to end with code 2, where a song that cannot be measured gives 1.
constexpr const char* kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSliderDb = -6.020599913279624;  // the AUDIO slider's half at the start

// The second argument is ignored, so both channels carry the same sine. Its peak, near -12 dBFS,
// leaves the target to decide the gain, not the ceiling.
float tone(int64_t i, int) {
  return 0.25f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100.0));
}

TEST(CliLoudness, EachSongItsLoudnessPeakAndGainInOneDocument) {
  QTemporaryDir dir;
  const QString toneWav = dir.filePath("tone.wav"), silent = dir.filePath("silent.wav");
  quorvel::testing::writeWav(toneWav, 4.0, tone);
  quorvel::testing::writeWav(silent, 2.0, [](int64_t, int) { return 0.0f; });
  std::vector<float> samples(size_t(4 * 44100) * 2);
  // Interleaved stereo: i / 2 is the frame, so samples 6 and 7 both hold tone(3).
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = tone(int64_t(i / 2), 0);
  const Loudness toneLevel = measureLoudness(samples.data(), samples.size() / 2);
  const QString demo = QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar");

  const CliRun r = run({"loudness", toneWav, demo, silent, dir.filePath("missing.mp3"),
                        "--soundfont", kGmSoundFont});
  EXPECT_EQ(r.code, 1) << "one song could not be measured";
  EXPECT_TRUE(r.err.contains("missing.mp3")) << qPrintable(r.err);
  const QJsonObject doc = r.json();
  ASSERT_FALSE(doc.isEmpty()) << qPrintable(r.out);
  EXPECT_EQ(doc["targetLufs"].toDouble(), -18.0);
  EXPECT_EQ(doc["ceilingDbtp"].toDouble(), -1.0);
  const QJsonArray songs = doc["songs"].toArray();
  ASSERT_EQ(songs.size(), 4);

  const QJsonObject t = songs[0].toObject();
  EXPECT_EQ(t["kind"].toString(), "Audio");
  EXPECT_NEAR(t["integratedLufs"].toDouble(), toneLevel.integratedLufs, 0.05);
  EXPECT_NEAR(t["truePeakDb"].toDouble(), toneLevel.truePeakDb, 0.1);
  // Quiet and peaking low: the target, with the AUDIO slider's half made up for.
  EXPECT_NEAR(t["gainDb"].toDouble(), -18.0 - (toneLevel.integratedLufs + kSliderDb), 0.05);

  const QJsonObject m = songs[1].toObject();
  EXPECT_EQ(m["kind"].toString(), "Midi");
  const double lufs = m["integratedLufs"].toDouble(), peak = m["truePeakDb"].toDouble();
  EXPECT_LT(lufs, -12.0);
  EXPECT_GT(lufs, -40.0);
  // The smaller gain wins: at -24 LUFS with a -3 dB peak the target asks for 6 dB, but the peak
  // allows 1.9. Both sides use the document's own numbers, hence the tight tolerance.
  EXPECT_NEAR(m["gainDb"].toDouble(), std::min(-18.0 - lufs, -1.1 - peak), 1e-9);

  const QJsonObject s = songs[2].toObject();
  // isNull() is false for an absent key, so the field has to be there as an explicit null.
  EXPECT_TRUE(s["integratedLufs"].isNull()) << "digital silence has no loudness";
  EXPECT_EQ(s["gainDb"].toDouble(), 0.0);

  const QJsonObject gone = songs[3].toObject();
  EXPECT_FALSE(gone["error"].toString().isEmpty());
  EXPECT_FALSE(gone.contains("gainDb"));
}

TEST(CliLoudness, ArgumentsItRefuses) {
  const struct {
    QStringList args;
    const char* said;
  } cases[] = {{{"loudness"}, "no song given"},
               {{"loudness", "a.mp3", "--volume", "3"}, "unknown option --volume"},
               {{"loudness", "a.mid", "--soundfont"}, "--soundfont needs a value"}};
  for (const auto& k : cases) {
    const CliRun r = run(k.args);
    EXPECT_EQ(r.code, 2) << k.said;
    EXPECT_TRUE(r.err.contains(k.said)) << qPrintable(r.err);
    EXPECT_TRUE(r.out.isEmpty());
  }
}

}  // namespace
}  // namespace quorvel::cli::testing
