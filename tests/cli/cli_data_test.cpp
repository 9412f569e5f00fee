// info and lyrics as JSON, argument handling, and the real executable.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <filesystem>

#include "cli_test_support.h"
#include "testdata.h"

namespace quorvel::cli::testing {
namespace {

// Checks the JSON, messages and exit codes of the commands that read songs. Songs come from three
// places: small files built in memory, the demo song in the source tree and the shared test data,
// whose paths testdata turns into QString. Most checks go through run, which gives back the exit
// code and both output streams; the last test starts the real executable instead. Throughout, 0
// means success, 1 a file that cannot be used and 2 wrong arguments.
QString testdata(const char* rel) {
  return QString::fromStdString(quorvel::testing::testdataFile(rel).string());
}

// GoogleTest builds a new fixture for each test, so each has its own folder and files of the same
// name cannot clash between tests.
class CliData : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

// Title, copyright, tempo and key in the conductor track; seven lyric syllables and a note
// in the second; the song lasts 2.5 s (five quarters at 120 bpm).
QByteArray smallKaraoke() {
  Track conductor;
  conductor.metaAt(0, 0x03, "Canzone di prova")
      .metaAt(0, 0x02, "Copyright Tradizionale italiana 2026")
      .tempoAt(0, 500000)
      .metaAt(0, 0x59, std::string("\xFD\x01", 2));
  Track words;
  // A leading slash starts a new line of lyrics and is not part of the text. The space after "lo"
  // is kept, since it separates the words when the syllables are joined.
  const std::pair<uint32_t, const char*> syllables[] = {
      {480, "Hel"},  {600, "lo "}, {720, "w\xC3\xB6rld"}, {960, "/Fra"},
      {1080, "Mar"}, {1200, "ti"}, {1320, "no"}};
  for (const auto& [tick, text] : syllables) words.metaAt(tick, 0x05, text);
  words.noteAt(480, 1440, 69);
  // At 480 ticks a quarter, the end at tick 2400 is five quarters of 0.5 s each.
  return smf(1, 480, {conductor.endAt(0), words.endAt(2400)});
}

TEST_F(CliData, SmallKaraokeInfoAndLyricsFieldByField) {
  const QString song = write("small.kar", smallKaraoke());
  const CliRun info = run({"info", song});
  ASSERT_EQ(info.code, 0) << info.err.toStdString();
  EXPECT_TRUE(info.err.isEmpty());
  EXPECT_EQ(info.out.count('\n'), 1) << "one document on one line";
  const QJsonObject i = info.json();
  EXPECT_EQ(i["kind"], "Midi");
  EXPECT_EQ(i["format"], 1);
  EXPECT_EQ(i["midiTempo"], 500000);
  // A quarter of the file's 480 ticks. The next check comes to about 1.0417 ms a tick, the same as
  // 500000 / 480 / 1000.
  EXPECT_EQ(i["divisionQuarter"], 120);
  EXPECT_DOUBLE_EQ(i["msPerTick"].toDouble(), 500000.0 / 120 / 4000);
  // Titles are padded with spaces to 30 characters, so a comparison with the bare text would fail.
  EXPECT_EQ(i["title"], QString("Canzone di prova").leftJustified(30));
  EXPECT_EQ(i["artist"], "t Tradizionale itali");
  EXPECT_EQ(i["tempo"], "120");
  EXPECT_EQ(i["keySignature"], (QJsonArray{253, 1}));
  EXPECT_EQ(i["keyName"], "Dom");
  EXPECT_EQ(i["lengthSeconds"], 2) << "2.5 s rounds half to even";
  EXPECT_EQ(i["melodyChannel"], 0);
  // The checks above cover all twelve fields, so a field added to the output fails here until it
  // gets a check of its own.
  EXPECT_EQ(i.size(), 12);

  const CliRun lyrics = run({"lyrics", song});
  ASSERT_EQ(lyrics.code, 0) << lyrics.err.toStdString();
  const QJsonObject l = lyrics.json();
  EXPECT_EQ(l["ready"], true);
  EXPECT_EQ(l["lastLine"], 2);
  const QJsonArray lines{"", "HELLO WÖRLD", "FRAMARTINO"};
  EXPECT_EQ(l["lines"], lines);
  EXPECT_EQ(l["lineTexts"], lines);
  // The column is the number of characters before the unit on its line: "HEL" and "LO " take three
  // each, so "WÖRLD" starts at 6. Its length is 5 although Ö takes two bytes in UTF-8, so
  // characters are counted and not bytes.
  struct Unit {
    uint32_t tick;
    const char* text;
    int length, column, line;
  } const want[] = {{0, "", 42, 0, 0},       {480, "HEL", 3, 0, 1}, {600, "LO ", 3, 3, 1},
                    {720, "WÖRLD", 5, 6, 1}, {960, "FRA", 3, 0, 2}, {1080, "MAR", 3, 3, 2},
                    {1200, "TI", 2, 6, 2},   {1320, "NO", 2, 8, 2}};
  const QJsonArray units = l["units"].toArray();
  ASSERT_EQ(units.size(), std::ssize(want));
  for (qsizetype k = 0; k < units.size(); ++k) {
    SCOPED_TRACE(k);
    const QJsonObject u = units[k].toObject();
    // Times are in milliseconds from the start: tick 480 gives 500 and tick 600 gives 625. The
    // small tolerance allows for rounding in the division.
    EXPECT_NEAR(u["time"].toDouble(), want[k].tick * 500000.0 / 480 / 1000, 1e-9);
    EXPECT_EQ(u["text"], QString::fromUtf8(want[k].text));
    EXPECT_EQ(u["length"], want[k].length);
    EXPECT_EQ(u["column"], want[k].column);
    EXPECT_EQ(u["line"], want[k].line);
  }
}

TEST_F(CliData, DemoSong) {
  const QString demo = QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar");
  const QJsonObject i = run({"info", demo}).json();
  EXPECT_EQ(i["kind"], "Midi");
  EXPECT_EQ(i["title"], QString("Fra Martino").leftJustified(30));
  // Microseconds per quarter: 60,000,000 / 600,000 gives the 100 bpm checked next.
  EXPECT_EQ(i["midiTempo"], 600000);
  EXPECT_EQ(i["tempo"], "100");
  EXPECT_EQ(i["keyName"], "Fa");
  EXPECT_EQ(i["lengthSeconds"], 45);

  const QJsonObject l = run({"lyrics", demo}).json();
  EXPECT_EQ(l["ready"], true);
  // lastLine is an index, not a count, hence 9 for the ten lines below.
  EXPECT_EQ(l["lastLine"], 9);
  const QJsonArray lines = l["lines"].toArray();
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[2], "FRA MARTINO, CAMPANARO,");
  EXPECT_EQ(lines[9], "DIN DON DAN, DIN DON DAN.");
  const QJsonObject last = l["units"].toArray().last().toObject();
  EXPECT_EQ(last["text"], "DAN.");
  EXPECT_EQ(last["time"], 42000);
}

TEST_F(CliData, Mp3WithSyltAndWithLyrics3) {
  QUORVEL_REQUIRE_TESTDATA();
  const QString syltMp3 = testdata("mp3/rust-id3__SYLT.mp3");
  const QJsonObject l = run({"lyrics", syltMp3}).json();
  EXPECT_EQ(l["ready"], true);
  EXPECT_EQ(l["lastLine"], 2);
  EXPECT_EQ(l["lines"], (QJsonArray{"", "SAMPLE LINE", "ANOTHER LINE"}));
  EXPECT_EQ(
      l["units"],
      (QJsonArray{
          QJsonObject{{"time", 0}, {"text", ""}, {"length", 42}, {"column", 0}, {"line", 0}},
          QJsonObject{
              {"time", 0}, {"text", "SAMPLE LINE"}, {"length", 11}, {"column", 0}, {"line", 1}},
          QJsonObject{
              {"time", 1000}, {"text", "ANOTHER LINE"}, {"length", 12}, {"column", 0}, {"line", 2}},
      }));
  const QJsonObject i = run({"info", syltMp3}).json();
  EXPECT_EQ(i["kind"], "Audio");
  EXPECT_EQ(i["lengthSeconds"], 1);
  EXPECT_EQ(i["hasSylt"], true);
  // The plain file has no Lyrics3 tag, so the one reported further down must come from the bytes
  // appended there.
  EXPECT_EQ(i["lyrics3"].toObject()["present"], false);
  EXPECT_EQ(i["mp3"].toObject()["bitrate"], "128 Kbps");

  // The same file with a Lyrics3 tag (and ID3v1) appended: Lyrics3 wins over the SYLT frame.
  // The last line counts whether or not the field closes it with CR LF.
  QFile f(syltMp3);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray audio = f.readAll();
  for (const char* end : {"\r\n", ""}) {
    SCOPED_TRACE(*end ? "closed last line" : "open last line");
    const QByteArray lyr =
        QByteArray("[00:01.00]Ciao \xC3\xA8 qui\r\n[00:03.00]seconda riga") + end;
    // Both tags belong at the end of the file, after the audio, so appending them is enough. The
    // second pass overwrites the file of the first.
    const QString both = write("both.mp3", audio + lyrics3Tail(lyr));
    const QJsonObject l3 = run({"lyrics", both}).json();
    EXPECT_EQ(l3["ready"], true);
    EXPECT_EQ(l3["lastLine"], 2);
    EXPECT_EQ(l3["lines"], (QJsonArray{"", "CIAO È QUI", "SECONDA RIGA"}));
    const QJsonArray units = l3["units"].toArray();
    ASSERT_EQ(units.size(), 3);
    // The tag [00:01.00] gives 1000 ms. The SYLT frame has its first text at 0, so this time also
    // shows which source was used.
    EXPECT_EQ(units[1].toObject()["time"], 1000);
    EXPECT_EQ(units[2].toObject()["time"], 3000);
    // "Ciao è qui" has ten characters but eleven bytes in UTF-8.
    EXPECT_EQ(units[1].toObject()["length"], 10);
    const QJsonObject i3 = run({"info", both}).json();
    EXPECT_EQ(i3["lyrics3"].toObject()["present"], true);
    EXPECT_EQ(i3["lyrics3"].toObject()["read"], true);
    EXPECT_EQ(i3["id3v1"].toObject()["title"], "Titolo");
    EXPECT_EQ(i3["id3v1"].toObject()["genreNumber"], 13);
    // The frame is still reported even though the lyrics now come from the other tag.
    EXPECT_EQ(i3["hasSylt"], true);
    EXPECT_EQ(i3["lengthSeconds"], 1);
  }
}

TEST_F(CliData, EveryTestdataSongGivesJsonOrACleanError) {
  QUORVEL_REQUIRE_TESTDATA();
  // Counts documents, not songs: a file for which both commands work adds two.
  int json = 0;
  for (const char* folder : {"midi", "mp3"}) {
    for (const auto& e :
         std::filesystem::directory_iterator(quorvel::testing::testdataDir() / folder)) {
      const QString path = QString::fromStdString(e.path().string());
      for (const char* cmd : {"info", "lyrics"}) {
        SCOPED_TRACE(std::string(cmd) + " " + e.path().filename().string());
        const CliRun r = run({cmd, path});
        // Either outcome is accepted for a single file, but never a mix: success leaves stderr
        // empty, and failure leaves stdout empty and names both the command and the file.
        if (r.code == 0) {
          EXPECT_FALSE(r.json().isEmpty()) << r.out.toStdString();
          EXPECT_TRUE(r.err.isEmpty());
          ++json;
        } else {
          EXPECT_EQ(r.code, 1);
          EXPECT_TRUE(r.out.isEmpty());
          EXPECT_TRUE(r.err.startsWith(QStringLiteral("quorvel-cli %1: ").arg(cmd)));
          EXPECT_TRUE(r.err.contains(e.path().filename().c_str())) << r.err.toStdString();
        }
      }
    }
  }
  // Without this floor the test would pass even if each file were refused.
  EXPECT_GT(json, 40) << "most shared songs load";
}

TEST_F(CliData, BadArgumentsAndUnreadableFiles) {
  // A song that loads, so that in the cases using it only the arguments can be the reason for
  // refusal.
  const QString song = write("ok.mid", smallKaraoke());
  const QString out = dir_.filePath("out.wav");
  // a.mp3 and a.wav are never created. Code 2 instead of 1 for them shows that option values are
  // checked before the missing file is noticed.
  const QStringList usage[] = {
      {"info"},
      {"info", song, song},
      {"lyrics", "--pretty", song},
      {"bpm"},
      {"render", song},
      {"render", "-o", out},
      {"render", song, "-o"},
      {"render", song, "-o", out, "--tempo", "21"},
      {"render", song, "-o", out, "--tempo", "55"},
      {"render", song, "-o", out, "--tempo", "fast"},
      {"render", song, "-o", out, "--key", "-11"},
      {"render", song, "-o", out, "--speed", "3"},
      {"render", dir_.filePath("a.mp3"), "-o", out, "--key", "9"},
      {"render", dir_.filePath("a.wav"), "-o", out, "--tempo", "-31"},
      {"render", dir_.filePath("a.mp3"), "-o", out, "--key", "2.7"},
      {"render", song, song, "-o", out},
  };
  for (const QStringList& args : usage) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 2);
    // The usage text must be that of the command given, so each case is matched against its own
    // first argument.
    EXPECT_TRUE(r.err.contains("usage: quorvel-cli " + args.front())) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_FALSE(QFile::exists(out));

  const QString garbageMid = write("noise.mid", QByteArray(3000, '\x5A'));
  const QString garbageMp3 = write("noise.mp3", QByteArray(3000, '\x00'));
  // Only the four-byte mark that opens a ZIP entry, with nothing after it, so looking at the first
  // bytes alone would not be enough to refuse it.
  const QString package = write("song.kpx", "PK\x03\x04");
  // A folder with a song's extension, so the name alone cannot decide what it is.
  QDir(dir_.path()).mkdir("folder.mid");
  // Where two inputs are bad, the expected message fixes the order of the checks: the render of
  // the noise file with a song as its SoundFont must complain about the SoundFont, not the noise.
  struct Case {
    QStringList args;
    const char* message;
  } const failing[] = {
      {{"info", dir_.filePath("missing.mid")}, "no such file"},
      {{"lyrics", dir_.filePath("missing.mp3")}, "no such file"},
      {{"info", dir_.filePath("folder.mid")}, "is a folder"},
      {{"info", garbageMid}, "not a MIDI file"},
      {{"lyrics", garbageMid}, "not a MIDI file"},
      {{"info", garbageMp3}, "not a playable audio file"},
      {{"bpm", garbageMp3}, "not a playable audio file"},
      {{"render", garbageMid, "-o", out, "--soundfont", song}, "not a usable SoundFont"},
      {{"render", garbageMp3, "-o", out}, "not a playable audio file"},
      {{"render", song, "-o", out, "--app-dir", dir_.filePath("empty")}, "no SoundFont"},
      {{"render", song, "-o", dir_.filePath("no/such/dir/x.wav"), "--soundfont",
        "/usr/share/sounds/sf2/TimGM6mb.sf2"},
       "cannot write"},
      {{"info", package}, "is not a ZIP archive"},
      {{"lyrics", package}, "is not a ZIP archive"},
      {{"render", package, "-o", out}, "is not a ZIP archive"},
  };
  // No SoundFont anywhere: none in the application folder, none in the system's folder.
  qputenv("QUORVEL_SOUNDFONT_DIR", dir_.filePath("empty").toUtf8());
  // The guard runs however the test ends, so the setting does not leak into later tests in the
  // same process. It unsets the variable and does not bring back an earlier value.
  const auto systemFonts = qScopeGuard([] { qunsetenv("QUORVEL_SOUNDFONT_DIR"); });
  for (const Case& c : failing) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_FALSE(QFile::exists(out));
  // Names that start with a dot count as hidden on Unix, and entryList leaves them out unless
  // QDir::Hidden is given.
  EXPECT_EQ(QDir(dir_.path()).entryList(QStringList{".quorvel-*"}, QDir::Hidden | QDir::Files),
            QStringList{})
      << "no half-written render left behind";
}

TEST_F(CliData, TheExecutableRuns) {
  const QString exe = QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-cli");
  ASSERT_TRUE(QFile::exists(exe)) << exe.toStdString();
  QProcess p;
  p.start(exe, {"info", QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar")});
  // The limit is 30 s, in milliseconds. The result is also false if the program could not be
  // started, so the checks below do not run on an empty answer.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  EXPECT_EQ(doc["title"], QString("Fra Martino").leftJustified(30));

  // The same QProcess can start again because the first run has finished. Wrong arguments must
  // give code 2 from the real program too, not only through run.
  p.start(exe, {"render"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(p.readAllStandardError().contains("usage: quorvel-cli render"));
}

}  // namespace
}  // namespace quorvel::cli::testing
