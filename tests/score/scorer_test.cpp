#include "score/scorer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cmath>

#include "score/score_json.h"

namespace quorvel::score {
namespace {

// Estimates every 10 ms over [from, to) at `midi` (0: unvoiced).
void sing(std::vector<PitchEstimate>& v, double from, double to, double midi) {
  for (double t = from; t < to - 1e-9; t += 0.01) {
    PitchEstimate e;
    e.time = t;
    e.hz = midi > 0 ? float(440 * std::pow(2.0, (midi - 69) / 12)) : 0.0f;
    v.push_back(e);
  }
}

// An intro note before the words, two sung lines, and a line with no melody under it.
TEST(Scorer, NoteTimeOfTheLinesOnly) {
  const std::vector<MelodyNote> melody = {
      {0.0, 1.0, 60, 1},  // intro, played before the first line
      {2.0, 3.0, 62, 1},
      {3.0, 4.0, 64, 1},  // line 1
      {6.0, 7.0, 60, 1},
      {6.0, 7.0, 67, 1}};  // line 2: a chord, either note will do
  const std::vector<LyricLine> lines = {{2.0, "UNO"}, {5.0, "DUE"}, {8.0, "TRE"}};
  std::vector<PitchEstimate> voice;
  sing(voice, 0, 2, 0);
  sing(voice, 2, 3, 50);  // D an octave and a bit down: 50 is D
  sing(voice, 3, 4, 65);  // F over E: a semitone sharp
  sing(voice, 4, 6, 0);
  sing(voice, 6, 7, 79);  // G an octave up
  sing(voice, 7, 9, 0);
  const ScoreResult strict = scoreVoice(melody, voice, lines);
  EXPECT_NEAR(strict.noteSeconds, 3.0, 0.02);
  EXPECT_EQ(strict.score, 67);
  ASSERT_EQ(strict.lines.size(), 3u);
  EXPECT_EQ(strict.lines[0].score, 50);
  EXPECT_EQ(strict.lines[1].score, 100);
  EXPECT_FALSE(strict.lines[2].score) << "no melody note in it";

  ScoreOptions lenient;
  lenient.lenient = true;
  EXPECT_EQ(scoreVoice(melody, voice, lines, lenient).score, 100);

  const ScoreResult noLines = scoreVoice(melody, voice, {});
  EXPECT_NEAR(noLines.noteSeconds, 4.0, 0.02) << "without lines the intro counts";
  EXPECT_EQ(noLines.score, 50);
}

TEST(Scorer, TheJsonATakeKeepsBesideItsFiles) {
  QTemporaryDir dir;
  ScoreResult r;
  r.score = 73;
  r.lines.push_back({1.25, "CIAO", 1, 1, 100});
  r.lines.push_back({3.5, "MONDO", 0, 0, std::nullopt});
  const QJsonObject doc = scoreJson(r, 2);
  const QString file = dir.filePath("score.json");
  ASSERT_TRUE(writeScoreFile(file, doc));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(), doc);
  EXPECT_EQ(QJsonDocument(doc).toJson(QJsonDocument::Compact),
            R"({"lines":[{"score":100,"text":"CIAO","time":1.25},)"
            R"({"score":null,"text":"MONDO","time":3.5}],"melodyChannel":2,"score":73})");
  QString why;
  EXPECT_FALSE(writeScoreFile(dir.filePath("no/such/folder/score.json"), doc, &why));
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
}  // namespace quorvel::score
