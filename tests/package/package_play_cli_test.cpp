// quorvel-cli info, lyrics and render on song packages, run in-process beside the window:
// the command line reads a package as the window plays it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "cli/cli.h"
#include "lyrics/lyrics_json.h"
#include "package_fixture.h"
#include "wav_reader.h"

namespace quorvel::testing {
namespace {

// Runs the command line inside the test process, with both of its text streams caught in strings,
// and holds the answers against the package's contents and the window. The first test compares
// info with the members and lyrics with what the window holds after load and play. The second
// renders packages to a WAV file and measures its length, peak and pitch.
struct CliRun {
  int code = -1;
  QString out, err;
  // Output that is not a JSON object gives an empty object, so a later comparison fails with a
  // message.
  QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CliRun run(const QStringList& args) {
  CliRun r;
  QTextStream out(&r.out), err(&r.err);
  cli::CliIo io{out, err};
  r.code = cli::runCli(args, cli::commands(), io);
  return r;
}

// Crossings of zero upwards per second, over the middle half of `mono`.
double toneHz(const std::vector<float>& mono) {
  // The outer quarters are left out, so the start and end of the sound do not count.
  const size_t from = mono.size() / 4, to = mono.size() * 3 / 4;
  int ups = 0;
  for (size_t i = from + 1; i < to; ++i) ups += mono[i - 1] < 0 && mono[i] >= 0;
  // The count is divided by the window's length in seconds at 44100 samples a second. A 2 second
  // file has a window of 44100 samples, so about 440 crossings give 440 Hz.
  return ups * 44100.0 / double(to - from);
}

class PackageCommandLine : public PackageWindow {};

TEST_F(PackageCommandLine, InfoAndLyricsAreWhatTheWindowShowsWhilePlaying) {
  const QByteArray audio = wav(2.0);
  const std::vector<Member> members = {
      {"BackingTrack.MP3", audio},
      {"vocaltrack.MP3", audio},
      {"ZZZZ.MP3", syltMp3({{"/Can", 400}, {"to", 800}, {"/an", 1200}, {"co", 1500}}, 2.0)},
      {"LIRICA.LRC", "[00:01]non questa\r\n"},
      {"Canzone.txt", facts({"Canzone", "Io", "Rossi, Bianchi", "Edizioni", "Do"})}};
  const QString built = package("Canzone.KPX", members);
  // The members are the same, but Canzone.txt no longer matches the package's name, so info must
  // give eight empty facts.
  const QString renamed = package("Rinominata.KPX", members);

  const CliRun info = run({"info", built});
  ASSERT_EQ(info.code, 0) << info.err.toStdString();
  const QJsonObject doc = info.json();
  EXPECT_EQ(doc["kind"].toString(), "Package");
  EXPECT_EQ(doc["tracks"].toVariant().toStringList(),
            (QStringList{"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"}));
  EXPECT_EQ(doc["facts"].toVariant().toStringList(),
            (QStringList{"Canzone", "Io", "Rossi, Bianchi", "Edizioni", "Do", "", "", ""}));
  EXPECT_EQ(doc["lengthSeconds"].toDouble(), 2.0);
  EXPECT_EQ(run({"info", renamed}).json()["facts"].toVariant().toStringList(), QStringList(8, ""));

  const CliRun lyrics = run({"lyrics", built});
  ASSERT_EQ(lyrics.code, 0) << lyrics.err.toStdString();
  load(built);
  play();
  EXPECT_EQ(lyrics.json(), lyricsJson(state().Lyrics));
  // These words are from the SYLT frame, where "/" opens a line, and not from the LRC member,
  // which would give "NON QUESTA".
  EXPECT_EQ(state().Lyrics.Lines, (QStringList{"", "CANTO", "ANCO"}));
  stop();
}

TEST_F(PackageCommandLine, RenderIsTheLiveMixWithTheTempoAndKeyOnEveryTrack) {
  // The source song sounds as loud as the backing: it must not be in the mix.
  const QString pkg =
      package("Mix.KPX", {{"BackingTrack.MP3", wav(2.0)},
                          {"vocaltrack.MP3", wav(2.0, [](int64_t, int) { return 0.0f; })},
                          {"ZZZZ.MP3", wav(2.0)}});
  struct Row {
    QStringList options;
    double seconds, hz;
  };
  // A tempo of 10 divides the length by 1.1, and a key of 2 semitones raises 440 Hz by 2^(2/12) to
  // 493.88. The tempo does not alter the pitch, nor the key the length.
  for (const Row& r : {Row{{}, 2.0, 440.0}, Row{{"--tempo", "10", "--key", "2"}, 2.0 / 1.1, 493.88},
                       Row{{"--tempo=-21", "--key=-4"}, 2.0 / 0.79, 349.23}}) {
    SCOPED_TRACE(r.options.join(' ').toStdString());
    const QString out = songs.filePath("mix.wav");
    const CliRun render = run(QStringList{"render", pkg, "-o", out} + r.options);
    ASSERT_EQ(render.code, 0) << render.err.toStdString();
    const WavFile w = readWav(out.toStdString());
    EXPECT_NEAR(w.seconds(), r.seconds, 0.03);
    const std::vector<float> mono = w.mono();
    float peak = 0;
    for (size_t i = mono.size() / 4; i < mono.size() * 3 / 4; ++i)
      peak = std::max(peak, std::abs(mono[i]));
    // 0.2 * 100 / 127 is about 0.157. A second track just as loud would bring the peak well
    // outside the tolerance of 0.02.
    EXPECT_NEAR(peak, 0.2 * 100 / 127, 0.02) << "the backing at its slider, the source silent";
    EXPECT_NEAR(toneHz(mono), r.hz, r.hz * 0.01);
  }
  const CliRun tooFast = run({"render", pkg, "-o", songs.filePath("x.wav"), "--tempo", "31"});
  EXPECT_EQ(tooFast.code, 2);
  EXPECT_TRUE(
      tooFast.err.contains("--tempo for a song package is a whole percentage from -30 to 30"))
      << tooFast.err.toStdString();
}

}  // namespace
}  // namespace quorvel::testing
