// quorvel-cli score on a made karaoke song: voices made from the song's own melody, sung
// well, an octave away, sharp, late, in another key and tempo, and the inputs it refuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>

#include "../cli/cli_test_support.h"
#include "voice_synth.h"

namespace quorvel::score {
namespace {

using cli::testing::CliRun;
using cli::testing::run;
using quorvel::testing::Track;
using testing::Timbre;
using testing::ToneNote;

constexpr int kPpq = 480;
constexpr uint32_t kFirst = 960;         // the tune starts after a bar of chords
// The fifth note starts here, as (2880 - 960) / 480 = 4, so no note straddles the change.
constexpr uint32_t kTempoChange = 2880;  // mid line 1: 0.4 s a quarter instead of 0.5
const int kTune[16] = {60, 62, 64, 65, 67, 65, 64, 62, 64, 65, 67, 69, 71, 72, 71, 69};
// The slash opens the second lyric line and the trailing spaces divide the words; the JSON text is
// expected in capitals, without the slash.
const char* const kSyllables[16] = {"Can", "ta ",  "la ", "me",  "lo",  "di", "a ",  "qui",
                                    "/Se", "gui ", "il ", "tem", "po ", "e ", "la ", "vo"};

// The file's seconds at a tick, worked out here rather than by the code under test.
double secondsAt(uint32_t tick) {
  if (tick <= kTempoChange) return tick / double(kPpq) * 0.5;
  return 3.0 + (tick - kTempoChange) / double(kPpq) * 0.4;
}

// The tune on channel 1 with its syllables; chords on channel 0 every half note from the
// start (on half of the syllables too) and the drums on every beat.
QByteArray madeSong(bool tuneAsChords = false) {
  Track tempo, tune, chords, drums;
  tempo.tempoAt(0, 500000).tempoAt(kTempoChange, 400000);
  for (int i = 0; i < 16; ++i) {
    const uint32_t on = kFirst + uint32_t(i) * kPpq;
    // Syllable and note share a tick, which ties the words to this channel. The note stops 40
    // ticks before the next one starts.
    tune.metaAt(on, 0x05, kSyllables[i]);
    tune.noteAt(on, on + 440, uint8_t(kTune[i]), 1);
    // A second note 4 semitones up, over the same ticks, leaves the channel without a single note
    // sounding alone, so it can't serve as a melody.
    if (tuneAsChords) tune.noteAt(on, on + 440, uint8_t(kTune[i] + 4), 1);
  }
  for (uint32_t t = 0; t < kFirst + 16 * kPpq; t += 2 * kPpq)
    for (const uint8_t k : {48, 52, 55}) chords.noteAt(t, t + 900, k, 0);
  for (uint32_t t = 0; t < kFirst + 16 * kPpq; t += kPpq) drums.noteAt(t, t + 60, 36, 9);
  return cli::testing::smf(1, kPpq, {tempo.end(), tune.end(), chords.end(), drums.end()});
}

// The tune as a voice sings it: `shift` semitones away, `late` seconds behind, at
// `timeFactor` of the file's times.
std::vector<ToneNote> sungTune(double shift, double late = 0, double timeFactor = 1) {
  // The factor scales the file's times before the lateness is added, so `late` stays in real
  // seconds at any tempo.
  std::vector<ToneNote> notes;
  for (int i = 0; i < 16; ++i) {
    const uint32_t on = kFirst + uint32_t(i) * kPpq;
    notes.push_back({secondsAt(on) * timeFactor + late, secondsAt(on + 440) * timeFactor + late,
                     kTune[i] + shift});
  }
  return notes;
}

// Each test gets its own temporary directory with the made song in it; the directory and its files
// go when the fixture is destroyed.
class ScoreCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    song_ = path("song.kar");
    writeFile(song_, madeSong());
  }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // A failed ASSERT_TRUE returns from this helper only, so the calling test goes on.
  static void writeFile(const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Returns the path of the WAV written. A name used twice overwrites the earlier file. The check
  // is an EXPECT because an ASSERT can't return from a function that gives back a value.
  QString voice(const char* name, const std::vector<float>& samples, int rate = 44100,
                int channels = 2) const {
    const QString p = path(name);
    EXPECT_TRUE(testing::writeWav(p, samples, rate, channels));
    return p;
  }
  QTemporaryDir dir_;
  QString song_;
};

TEST_F(ScoreCommand, MadeVoicesScoreAsTheySang) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    QStringList options;
    // Inclusive limits for the whole score; single lines get 5 points more on either side.
    int atLeast, atMost;
    // The rate must be the one the samples were rendered at, or the WAV would hold another pitch
    // and speed.
    int rate = 44100, channels = 2;
  };
  const double r = 44100;
  auto sung = [&](double shift, double late = 0, double factor = 1) {
    // The last note ends at tick 8600, 3.0 + 5720 / 480 * 0.4 = 7.77 s, so 9 s hold the whole tune
    // even when it is late.
    return renderVoice(sungTune(shift, late, factor), 9, r, Timbre::Sung);
  };
  // Octaves are forgiven, a semitone only under --lenient, and a whole tone not even then. --key
  // and --tempo change what the voice is held against: under --key 3 a voice as written is three
  // semitones flat, and for --tempo 20 the voice is rendered at 100 / 120 = 0.833 of the file's
  // times.
  const std::vector<Case> cases = {
      {"sine", renderVoice(sungTune(0), 9, r, Timbre::Sine), {}, 90, 100},
      {"sung", sung(0), {}, 90, 100},
      {"sine an octave down", renderVoice(sungTune(-12), 9, r, Timbre::Sine), {}, 85, 100},
      {"sung an octave down", sung(-12), {}, 85, 100},
      {"sine a semitone sharp", renderVoice(sungTune(1), 9, r, Timbre::Sine), {}, 0, 30},
      {"sung a semitone sharp", sung(1), {}, 0, 30},
      {"sharp, lenient", sung(1), {"--lenient"}, 90, 100},
      {"a tone flat, lenient", sung(-2), {"--lenient"}, 0, 30},
      {"silence", std::vector<float>(size_t(9 * r), 0.0f), {}, 0, 0},
      {"white noise", testing::whiteNoise(9, r), {}, 0, 10},
      {"three up, sung with --key 3", sung(3), {"--key", "3"}, 90, 100},
      {"as written, scored with --key 3", sung(0), {"--key", "3"}, 0, 30},
      {"20 % faster, sung with --tempo 20", sung(0, 0, 100.0 / 120), {"--tempo", "20"}, 90, 100},
      {"mono at 48 kHz", renderVoice(sungTune(0), 9, 48000, Timbre::Sung), {}, 90, 100, 48000, 1},
      {"80 ms late, --latency 80", sung(0, 0.08), {"--latency", "80"}, 90, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString take = voice("take.wav", c.samples, c.rate, c.channels);
    const CliRun res = run(QStringList{"score", song_, "--voice", take} + c.options);
    ASSERT_EQ(res.code, 0) << res.err.toStdString();
    const QJsonObject j = res.json();
    // The tune's channel has to be chosen even when the voice is silence or noise.
    EXPECT_EQ(j["melodyChannel"].toInt(-1), 1);
    // A missing or null score becomes -1, which fails even where the lower limit is 0.
    const int score = j["score"].toInt(-1);
    RecordProperty(c.what, score);
    EXPECT_GE(score, c.atLeast);
    EXPECT_LE(score, c.atMost);
    const QJsonArray lines = j["lines"].toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject()["text"].toString(), "CANTA LA MELODIA QUI");
    EXPECT_EQ(lines[1].toObject()["text"].toString(), "SEGUI IL TEMPO E LA VO");
    const double factor = c.options.contains("--tempo") ? 100.0 / 120 : 1.0;
    EXPECT_NEAR(lines[0].toObject()["time"].toDouble(), 1.0 * factor, 0.002);
    EXPECT_NEAR(lines[1].toObject()["time"].toDouble(), 4.6 * factor, 0.002);
    for (const auto& l : lines) {
      EXPECT_GE(l.toObject()["score"].toInt(-1), c.atLeast - 5);
      EXPECT_LE(l.toObject()["score"].toInt(-1), c.atMost + 5);
    }
  }
}

// The recorder's latency correction lines a late voice up exactly with one on time;
// uncorrected, it loses the start of every note.
TEST_F(ScoreCommand, LatencyLinesALateVoiceUp) {
  auto scoreOf = [&](double late, const QStringList& options) {
    const QString take = voice("late.wav", renderVoice(sungTune(0, late), 9, 44100, Timbre::Sung));
    return run(QStringList{"score", song_, "--voice", take} + options).json()["score"].toInt(-1);
  };
  const int onTime = scoreOf(0, {});
  EXPECT_NEAR(scoreOf(0.08, {"--latency", "80"}), onTime, 1);
  // Notes last 0.46 s before the tempo change and 0.37 s after it, so 80 ms takes about a fifth of
  // each. The voice also runs past the short gap into the next note.
  EXPECT_LT(scoreOf(0.08, {}), onTime - 5);
}

TEST_F(ScoreCommand, NoMelodyToScoreAgainst) {
  const QString take = voice("take.wav", renderVoice(sungTune(0), 9, 44100, Timbre::Sung));
  Track lyricsOnly;
  for (int i = 0; i < 8; ++i) lyricsOnly.metaAt(kFirst + uint32_t(i) * kPpq, 0x05, "la ");
  struct Case {
    const char* what;
    QString song;
    QByteArray bytes;
    // The melodyChannel expected in the JSON, which is reported although there is nothing to score
    // against.
    QJsonValue channel;
  };
  const Case cases[] = {
      {"the tune's channel plays chords only", path("chords.kar"), madeSong(true), 1},
      {"lyrics and no notes", path("none.kar"), cli::testing::smf(0, kPpq, {lyricsOnly.end()}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(c.song, c.bytes);
    const CliRun res = run({"score", c.song, "--voice", take});
    EXPECT_EQ(res.code, 1);
    // This failure still prints JSON, with the same message in the error output; the failures of
    // BadVoiceFilesAndArguments print no JSON.
    EXPECT_EQ(res.json()["error"].toString(), "no melody to score against");
    EXPECT_EQ(res.json()["melodyChannel"], c.channel);
    EXPECT_TRUE(res.err.contains("no melody to score against")) << res.err.toStdString();
  }
  // An audio song has no melody of its own.
  const CliRun audio = run({"score", take, "--voice", take});
  // The take is both song and voice here, yet matching itself earns no score.
  EXPECT_EQ(audio.code, 1);
  EXPECT_EQ(audio.json()["error"].toString(), "no melody to score against");
  EXPECT_TRUE(audio.json()["melodyChannel"].isNull());
}

TEST_F(ScoreCommand, BadVoiceFilesAndArguments) {
  const QString text = path("notes.wav"), empty = path("empty.wav");
  writeFile(text, "these are not samples\n");
  ASSERT_TRUE(testing::writeWav(empty, {}, 44100));
  struct Case {
    QStringList args;
    int code;
    const char* says;
  };
  // Code 1 is for a voice file that can't be used, 2 for wrong arguments. The last two rows pair a
  // bad option with the empty WAV, so the argument error has to win over the file error.
  const Case cases[] = {
      {{"score", song_, "--voice", text}, 1, "notes.wav"},
      {{"score", song_, "--voice", empty}, 1, "no audio frames"},
      {{"score", song_, "--voice", path("missing.wav")}, 1, "missing.wav"},
      {{"score", song_}, 2, "--voice"},
      {{"score", song_, "--voice", empty, "--latency", "soon"}, 2, "--latency"},
      {{"score", song_, "--voice", empty, "--key", "11"}, 2, "--key"},
  };
  for (const Case& c : cases) {
    const CliRun res = run(c.args);
    EXPECT_EQ(res.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(res.err.contains(QString::fromLatin1(c.says))) << res.err.toStdString();
    EXPECT_TRUE(res.out.isEmpty()) << res.out.toStdString();
  }
}

// A package made from a take: its voice track is the melody, whoever sang it.
TEST_F(ScoreCommand, APackageIsScoredAgainstItsVoiceTrack) {
  const QString folder = path("take");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString kpx = path("Take.KPX");
  ASSERT_TRUE(
      testing::writeWav(folder + "/BackingTrack.wav", testing::whiteNoise(9, 44100, 0.01f), 44100));
  ASSERT_TRUE(testing::writeWav(folder + "/vocaltrack.wav",
                                renderVoice(sungTune(0), 9, 44100, Timbre::Sung), 44100));
  // The second line is put at 5 s, not at the 4.6 s of the MIDI song, so its time in the result
  // shows that it came from this file.
  writeFile(folder + "/LIRICA.LRC", "[00:01]CANTA LA MELODIA QUI\r\n[00:05]SEGUI IL TEMPO\r\n");
  ASSERT_EQ(run({"pack", folder, "-o", kpx}).code, 0);

  // A sine an octave below the packed voice: a high score has to come from the notes matching, not
  // from identical samples.
  const QString well = voice("well.wav", renderVoice(sungTune(-12), 9, 44100, Timbre::Sine));
  const CliRun res = run({"score", kpx, "--voice", well});
  ASSERT_EQ(res.code, 0) << res.err.toStdString();
  EXPECT_GE(res.json()["score"].toInt(-1), 85);
  // No MIDI channel is involved, so the channel is null and voiceTrack names the source of the
  // melody instead.
  EXPECT_TRUE(res.json()["melodyChannel"].isNull());
  EXPECT_EQ(res.json()["voiceTrack"].toString(), "vocaltrack.wav");
  ASSERT_EQ(res.json()["lines"].toArray().size(), 2);
  EXPECT_NEAR(res.json()["lines"].toArray()[1].toObject()["time"].toDouble(), 5.0, 0.002);

  // The semitone limit holds against a melody taken from a recording as it does against MIDI
  // notes.
  const QString sharp = voice("sharp.wav", renderVoice(sungTune(1), 9, 44100, Timbre::Sung));
  EXPECT_LE(run({"score", kpx, "--voice", sharp}).json()["score"].toInt(-1), 30);

  // The same folder packed with a password: without it scoring stops with code 1 and names the
  // option to give; with it the same voice has to reach the same 85.
  const QString locked = path("Locked.KPX");
  ASSERT_EQ(run({"pack", folder, "-o", locked, "--password", "segreto"}).code, 0);
  const CliRun without = run({"score", locked, "--voice", well});
  EXPECT_EQ(without.code, 1);
  EXPECT_TRUE(without.err.contains("--password")) << without.err.toStdString();
  EXPECT_GE(
      run({"score", locked, "--voice", well, "--password", "segreto"}).json()["score"].toInt(-1),
      85);
}

}  // namespace
}  // namespace quorvel::score
