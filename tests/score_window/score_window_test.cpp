// The score in the window over a take on the null devices: the null input is a singer who
// follows the song as heard, late by what the latency setting says, in tune on the first
// line and not all of the second. The score the window works out live matches quorvel-cli's
// on the take's own voice file, and it is kept beside the take and in a package of it.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "appdata/options_file.h"
#include "package/package_clock.h"
#include "package/package_reader.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "qt_app_env.h"
#include "score_song.h"
#include "song_files.h"
#include "window/context/forms/form1.h"
#include "window/lyrics/lyrics_outputs.h"
#include "window/package/form1_builder.h"
#include "window/record/voice_recording.h"
#include "window/score/score_session.h"
#include "window/score/score_strip.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

using ui::MsgAnswer;

const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

constexpr double kLate = 0.15;  // the singer's voice reaches the input this late

// The key the singer sings at a second of the song, NaN for none: the first line as
// written; on the second, four notes a semitone sharp, then the last four for their first
// half only.
double sungKey(double t) {
  const double fromFirst = t - kFirst / double(kPpq) * 0.5;
  if (fromFirst < 0) return NAN;
  const int i = int(fromFirst / 0.5);
  const double into = fromFirst - i * 0.5;
  if (i >= 16 || into > 0.44) return NAN;
  if (i >= 8 && i < 12) return kTune[i] + 1;
  if (i >= 12 && into > 0.22) return NAN;
  return kTune[i];
}

struct Singer {
  std::atomic<HSTREAM> follows{0};  // the channel whose heard clock the singer hears
  std::atomic<int> shift{0};        // semitones off the key it means to sing
  double phase = 0;
};

// The null input's blocks, each ending now: the song as heard now, less the voice's lateness.
void sing(float* st, size_t frames, void* user) {
  Singer& s = *static_cast<Singer*>(user);
  const HSTREAM ch = s.follows.load();
  double heard = -1;
  if (ch && BASS_ChannelIsActive(ch) == BASS_ACTIVE_PLAYING)
    heard = BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE));
  for (size_t i = 0; i < frames; ++i) {
    const double key =
        heard < 0 ? NAN : sungKey(heard - kLate - double(frames - 1 - i) / 44100) + s.shift.load();
    float v = 0;
    if (!std::isnan(key)) {
      s.phase += 2 * std::numbers::pi * 440 * std::pow(2.0, (key - 69) / 12) / 44100;
      v = float(0.25 * std::sin(s.phase) + 0.1 * std::sin(2 * s.phase));
    }
    st[2 * i] = st[2 * i + 1] = v;
  }
}

class ScoreWindow : public WindowFixture {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(writeLatencyCorrection(dir.path(), kLate * 1000, &why));
    ASSERT_TRUE(OptionsFile(dir.path()).setText(kScoreOptionKey, "true", &why));
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    // Before start-up, which opens the input.
    audio::testing::useNullInput(true, 1.0, sing, &singer);
    ASSERT_NO_FATAL_FAILURE(start());
    song = path("canta.kar");
    ASSERT_TRUE(writeBytes(song, madeSong()));
  }
  void TearDown() override {
    singer.follows = 0;
    WindowFixture::TearDown();
    audio::testing::useNullInput(false);
  }
  QString tkkk(const QString& name) { return QDir(ctx().folder.folder("TKKK")).filePath(name); }

  // Arms a take on the song, plays it to its end and waits for the score.
  void singATake() {
    dialogs.chooseFile(song);
    app->karaoke().loading.CmdCarica_Click();
    controls().CmdRec->click();
    ASSERT_TRUE(state().RecordArmed);
    controls().Cmd_play->click();
    singer.follows = state().PlayChannel.load();
    ASSERT_TRUE(runEventsUntil(
        [&] {
          const StripPicture& p = app->score().picture();
          return app->score().paneStrip()->isVisible() && !p.notes.empty() && p.sung.size() > 20;
        },
        20000))
        << "the strip shows the line's notes and the sung pitch while the song plays";
    ASSERT_TRUE(runEventsUntil([&] { return !app->score().lastScore().isEmpty(); }, 60000));
  }

  // Stops the take and keeps it as a package at `package`, made in the builder.
  void keepAsPackage(const QString& package) {
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      Form1* f = app->packageBuilder().form();
      if (!f || !f->isVisible() || opened) return;
      opened = true;
      f->TxtTitle->insert(QStringLiteral("Canta"));
      f->CmdSalva->click();
      dialogs.chooseFile(package);
      f->Command5->click();
    });
    poll.start(10);
    dialogs.answer(MsgAnswer::Yes);  // "Crea KPX(SI)  Crea Wave(NO) "
    controls().Cmd_Stop->click();
    ASSERT_TRUE(opened) << "the end of the take opened no builder";
  }

  static QJsonObject cliScore(const QString& song, const QString& voice) {
    QProcess p;
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-cli"),
            {"score", song, "--voice", voice});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  }

  Singer singer;
  QString song;
};

TEST_F(ScoreWindow, TheLiveScoreOfATakeIsQuorvelClisOnItsVoiceWithin3Points) {
  ASSERT_NO_FATAL_FAILURE(singATake());
  const QJsonObject live = app->score().lastScore();
  EXPECT_TRUE(app->score().picture().result.startsWith("Punteggio: ")) << "shown at the end";
  dialogs.answer(MsgAnswer::Cancel);  // the take's files stay in TKKK
  controls().Cmd_Stop->click();

  QFile kept(tkkk(kTakeScoreFile));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "score.json beside the take";
  EXPECT_EQ(QJsonDocument::fromJson(kept.readAll()).object(), live);

  const QJsonObject cli = cliScore(song, tkkk(record::kVoiceFileName));
  const int liveScore = live["score"].toInt(-1), cliScoreValue = cli["score"].toInt(-1);
  RecordProperty("live", liveScore);
  RecordProperty("cli", cliScoreValue);
  EXPECT_NEAR(liveScore, cliScoreValue, 3);
  // Ten of the sixteen notes' time sung: the score says so, line by line.
  EXPECT_NEAR(liveScore, 62, 12);
  const QJsonArray liveLines = live["lines"].toArray(), cliLines = cli["lines"].toArray();
  ASSERT_EQ(liveLines.size(), 2);
  ASSERT_EQ(cliLines.size(), 2);
  EXPECT_GE(liveLines[0].toObject()["score"].toInt(), 85);
  EXPECT_LE(liveLines[1].toObject()["score"].toInt(), 45);
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(liveLines[i].toObject()["score"].toInt(), cliLines[i].toObject()["score"].toInt(),
                5);
  EXPECT_EQ(live["melodyChannel"].toInt(-1), 0);
}

TEST_F(ScoreWindow, APackageMadeOfTheTakeCarriesItsScoreAsSCOREtxt) {
  ASSERT_NO_FATAL_FAILURE(singATake());
  QFile kept(tkkk(kTakeScoreFile));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  const QByteArray score = kept.readAll();
  const QString package = path("Canta.KPX");
  ASSERT_NO_FATAL_FAILURE(keepAsPackage(package));

  QTemporaryDir look;
  const package::PackageTracks t = package::Decrypt(package, look.path());
  ASSERT_TRUE(t.extracted) << t.error.toStdString();
  EXPECT_EQ(t.names, (QStringList{"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"}))
      << "the score is no track";
  QFile member(QDir(look.path()).filePath("SCORE.txt"));
  ASSERT_TRUE(member.open(QIODevice::ReadOnly)) << "no SCORE.txt in the package";
  EXPECT_EQ(member.readAll(), score);

  // Played, the package's voice track is the melody: the take's singer, singing the same
  // again, sang it; a semitone sharp throughout, not.
  for (const int shift : {0, 1}) {
    SCOPED_TRACE(shift);
    singer.shift = shift;
    dialogs.chooseFile(package);
    app->karaoke().loading.CmdCarica_Click();
    ASSERT_TRUE(controls().CmdPlw->isEnabled());
    controls().CmdPlw->click();
    singer.follows = package::clockTrack(state().Tracks);
    ASSERT_NE(singer.follows.load(), 0u);
    ASSERT_TRUE(runEventsUntil([&] { return app->score().lastScore().isEmpty(); }, 5000));
    ASSERT_TRUE(runEventsUntil([&] { return !app->score().picture().notes.empty(); }, 20000))
        << "the voice track's notes in the strip";
    // The package's lyric lines as the window plays them.
    const size_t shownLines =
        score::lyricLines(state().Lyrics, [](const LyricEvent& u) { return u.Time; }).size();
    ASSERT_TRUE(runEventsUntil([&] { return !app->score().lastScore().isEmpty(); }, 60000));
    const QJsonObject j = app->score().lastScore();
    RecordProperty(shift ? "package_sharp" : "package_same", j["score"].toInt(-1));
    EXPECT_EQ(j["voiceTrack"].toString(), "vocaltrack.MP3");
    EXPECT_TRUE(j["melodyChannel"].isNull());
    if (shift == 0)
      EXPECT_GE(j["score"].toInt(), 85);
    else
      EXPECT_LE(j["score"].toInt(), 30);
    EXPECT_EQ(size_t(j["lines"].toArray().size()), shownLines) << "a result for each lyric line";
    controls().CmdStw->click();
  }
}

// The null output heard by the null input after a delay the latency setting knows: the
// song's own melody is the voice. The sung line is drawn within 80 ms of the voice reaching
// the input.
class ScoreLoopback : public WindowFixture {
 protected:
  void SetUp() override {
    setenv("QUORVEL_AUDIO_LOOPBACK", "30", 1);
    QString why;
    ASSERT_TRUE(writeLatencyCorrection(dir.path(), 30, &why));
    ASSERT_TRUE(OptionsFile(dir.path()).setText(kScoreOptionKey, "true", &why));
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
  }
  void TearDown() override {
    WindowFixture::TearDown();
    unsetenv("QUORVEL_AUDIO_LOOPBACK");
  }
};

TEST_F(ScoreLoopback, TheSungLineIsDrawnWithin80msOfTheVoice) {
  const QString song = path("canta.kar");
  ASSERT_TRUE(writeBytes(song, madeSong()));
  dialogs.chooseFile(song);
  app->karaoke().loading.CmdCarica_Click();
  controls().CmdKara->click();  // the words window too
  frmWordsFullScreen& words = app->lyricsOutputs().words.form();
  ASSERT_TRUE(words.isVisible());
  controls().Cmd_play->click();
  ScoreStrip* wordsStrip = app->score().wordsStrip();
  ASSERT_TRUE(runEventsUntil([&] { return wordsStrip->isVisible(); }, 10000))
      << "no strip over the words window's pane";
  const QRectF pane = words.paneRect();
  EXPECT_NEAR(wordsStrip->geometry().bottom() + 1, pane.bottom(), 1);
  EXPECT_NEAR(wordsStrip->height(), pane.height() / 4, 1);
  EXPECT_NEAR(wordsStrip->width(), pane.width(), 1);
  ASSERT_TRUE(runEventsUntil([&] { return !app->score().lastScore().isEmpty(); }, 60000));
  std::vector<double> lags = app->score().paneStrip()->lags();
  ASSERT_GT(lags.size(), 100u) << "the line was drawn as the voice came";
  std::sort(lags.begin(), lags.end());
  const double median = lags[lags.size() / 2] * 1000, p95 = lags[lags.size() * 95 / 100] * 1000;
  RecordProperty("median_ms", int(std::lround(median)));
  RecordProperty("p95_ms", int(std::lround(p95)));
  RecordProperty("max_ms", int(std::lround(lags.back() * 1000)));
  RecordProperty("tracker_busy_ms", int(std::lround(app->score().trackerBusySeconds() * 1000)));
  EXPECT_LE(median, 80);
  EXPECT_GT(lags.front(), 0) << "never ahead of the voice";
  // The song's melody sung back to it scores as sung well.
  EXPECT_GE(app->score().lastScore()["score"].toInt(), 85);
}

}  // namespace
}  // namespace quorvel::testing
