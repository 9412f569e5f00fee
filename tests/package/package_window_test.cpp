// Song packages played through the window: which members become tracks and where their
// sliders and mute boxes stand, the track volumes, the facts labels, the package tempo
// and key, seeking, the lyric sources at load and at play, protected and unreadable
// packages. A real window on the null output device, packages made in the test.
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "package/package_clock.h"
#include "package_fixture.h"
#include "song/song_player.h"
#include "wav_reader.h"
#include "window/lyrics/lyrics_display.h"

namespace quorvel::testing {
namespace {

// Drives a real window through load, play and stop with packages built on the spot, then compares
// the controls, the shared player state and the BASS channels with tables of expected values. One
// window serves all the rows of a test, so what a row leaves behind (the SYLT flag, running
// timers, recorded dialogs, a settings file) is cleared by hand before the next load. Answers to
// dialogs are queued before the load or click that opens the box. The last two tests measure
// instead of comparing states: one times the highlighting against the audio clock, the other looks
// for each track's tone in the mixed file.
constexpr float kSliderStart = 100.0f / 127.0f;

// Tracks are ordered by name without regard to case, whatever their order in the package, and at
// most three are taken: of d, C, b and a the row expects a, b, C. The ending test does respect
// case, so "notes.TXT" becomes a track while "Canzone.txt" does not.
TEST_F(PackageWindow, TracksTheirSlidersAndMuteBoxesAtLoadAndTheirVolumesAtPlay) {
  const QByteArray audio = wav(1.0);
  const QByteArray sourceSong = syltMp3({{"/la ", 300}, {"la", 600}}, 1.0);
  struct Row {
    const char* what;
    std::vector<Member> members;
    QStringList tracks;
    std::vector<bool> decoded;
    std::vector<int> sliders;
    // May be shorter than the track list: a member that did not decode has no channel whose volume
    // could be read, so the last row lists the first track only.
    std::vector<float> volumes;  // at play
    bool hasSylt;
  };
  const std::vector<Row> rows = {
      {"built from an MP3 song",
       {{"vocaltrack.MP3", audio},
        {"ZZZZ.MP3", sourceSong},
        {"Canzone.txt", facts({"Canzone"})},
        {"BackingTrack.MP3", audio},
        {"LIRICA.LRC", "[00:01]la la\r\n"}},
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"},
       {true, true, true},
       {27, 27, 127},
       {kSliderStart, kSliderStart, 0.0f},
       true},
      {"endings compared as written",
       {{"notes.TXT", audio}, {"A.wav", audio}, {"Canzone.txt", facts({"Canzone"})}},
       {"A.wav", "notes.TXT"},
       {true, true},
       {27, 27},
       {kSliderStart, kSliderStart},
       false},
      {"four audio members",
       {{"d.wav", audio}, {"C.wav", audio}, {"b.wav", audio}, {"a.wav", audio}},
       {"a.wav", "b.wav", "C.wav"},
       {true, true, true},
       {27, 27, 127},
       {kSliderStart, kSliderStart, 0.0f},
       false},
      {"a member that is no audio keeps its place, silent",
       {{"b.mid", "MThd not really"}, {"a.wav", audio}},
       {"a.wav", "b.mid"},
       {true, false},
       {27, 27},
       {kSliderStart},
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The first row leaves this true and the rows after it expect false, so a value carried over
    // would fail them.
    state().HasSylt = false;  // it tells what the last presence test found
    load(package(QStringLiteral("Canzone.KPX"), r.members));
    Controls& c = controls();
    ASSERT_EQ(trackNames(), r.tracks);
    EXPECT_TRUE(c.CmdPlw->isEnabled());
    EXPECT_EQ(state().PreparedPath, state().SongPath);
    EXPECT_EQ(state().HasSylt, r.hasSylt);
    for (size_t i = 0; i < size_t(r.tracks.size()); ++i) {
      SCOPED_TRACE(i);
      // A zero handle marks a member that could not be decoded. Its name, slider and box are still
      // expected in place.
      EXPECT_EQ(track(int(i)) != 0, r.decoded[i]);
      // A slider runs upside down: the volume is (127 - value) / 127. Position 27 gives 100/127,
      // which is kSliderStart, and 127 gives silence, where the third track begins.
      EXPECT_EQ(c.Slider2[i]->value(), r.sliders[i]);
      EXPECT_TRUE(c.Check1[i]->isChecked());
      EXPECT_TRUE(c.Check1[i]->isEnabled());
      // Expected to be 27 for the third track too, though its slider stands at 127: the slot's
      // stored volume is not a copy of the slider position.
      EXPECT_EQ(state().SlotVolume[i], 27);
    }
    play();
    EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), DWORD(BASS_ACTIVE_PLAYING));
    for (size_t i = 0; i < r.volumes.size(); ++i) EXPECT_FLOAT_EQ(volume(int(i)), r.volumes[i]);
    stop();
    EXPECT_TRUE(c.CmdPlw->isEnabled());
  }
}

// The two tracks are tested in turn while the music plays, with the other one watched for side
// effects. In the second pass the other track is the first, left at slider 40 and so at 87/127.
TEST_F(PackageWindow, ATrackSliderSetsItsVolumeAndItsMuteBoxSilencesAndGivesFullVolume) {
  const QByteArray audio = wav(3.0);
  load(package("Due.KPX", {{"BackingTrack.MP3", audio}, {"vocaltrack.MP3", audio}}));
  play();
  Controls& c = controls();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i == 0 ? "Music Track" : "VOICE");
    Slider* slider = c.Slider2[size_t(i)];
    QCheckBox* box = c.Check1[size_t(i)];
    const float other = volume(1 - i);
    // Covers both ends and the middle, each by (127 - value) / 127, for example 64 gives 63/127.
    // The list finishes on 27 so that the mute steps below start from the loading position.
    for (const auto& [value, expected] : std::vector<std::pair<int, float>>{
             {1, 126.0f / 127}, {127, 0.0f}, {64, 63.0f / 127}, {27, 100.0f / 127}}) {
      slider->setValue(value);
      EXPECT_FLOAT_EQ(volume(i), expected) << "slider at " << value;
    }
    box->click();  // unticked: silent
    EXPECT_FALSE(box->isChecked());
    // Muting moves the slider itself to the silent end and locks it, so the position and the
    // volume agree while the box is unticked.
    EXPECT_EQ(slider->value(), 127);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FLOAT_EQ(volume(i), 0.0f);
    box->click();  // ticked again: full volume until the slider moves
    EXPECT_EQ(slider->value(), 27);
    EXPECT_TRUE(slider->isEnabled());
    // Here position and volume part: the slider is back at 27, which would mean 100/127, but the
    // track plays at 1.0. The move to 40 below brings the formula back, (127 - 40) / 127.
    EXPECT_FLOAT_EQ(volume(i), 1.0f);
    slider->setValue(40);
    EXPECT_FLOAT_EQ(volume(i), 87.0f / 127);
    EXPECT_FLOAT_EQ(volume(1 - i), other) << "the other track stays";
  }
  stop();
}

// The facts member is the same Canzone.txt in each row and only the package's name changes.
// "canzone.kpx" still matches it, so case does not count, while "Renamed.KPX" does not match and
// gets five empty captions.
TEST_F(PackageWindow, FactsLabelsShowEachLineWholeAfterItsLeadingSpacesWhenTheNameMatches) {
  const QByteArray audio = wav(1.0);
  const QByteArray lines = facts({"Canzone", "Il Cantante", "Rossi, Bianchi", "Edizioni", "Do"});
  struct Row {
    const char* packageName;
    QStringList captions;
  };
  const std::vector<Row> rows = {
      {"Canzone.KPX",
       {"         Canzone", "                  Il Cantante", "             Rossi, Bianchi",
        "               Edizioni", "           Do"}},
      {"canzone.kpx",
       {"         Canzone", "                  Il Cantante", "             Rossi, Bianchi",
        "               Edizioni", "           Do"}},
      {"Renamed.KPX", {"", "", "", "", ""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.packageName);
    load(package(QString::fromLatin1(r.packageName),
                 {{"BackingTrack.MP3", audio}, {"Canzone.txt", lines}}));
    Controls& c = controls();
    // The order follows the lines of the facts member, not the names of the labels: the third line
    // goes to KPXEditore and the fourth to KPXDisco.
    const Label* labels[] = {c.KPXTitle, c.KPXArtista, c.KPXEditore, c.KPXDisco, c.KPXTono};
    for (const Label* l : labels) EXPECT_TRUE(l->isHidden()) << "not before play";
    play();
    for (int i = 0; i < 5; ++i) {
      // Holds for the unmatched package as well: its labels are shown, only without text.
      EXPECT_FALSE(labels[i]->isHidden());
      EXPECT_EQ(labels[i]->text(), r.captions[i]);
    }
    stop();
  }
}

// The shown length comes from the first track, 200 seconds, not from the 20-second one. The steps
// build on each other: the key is reset while the tempo is still -5, and the seeks run only after
// both are back at 0.
TEST_F(PackageWindow, TempoAndKeyMoveEveryTrackAndTheLengthShownFollowsTheTempo) {
  // A first track of 200 seconds.
  load(package("Lunga.KPX", {{"a.wav", longSilence(200)}, {"b.wav", longSilence(20)}}));
  Controls& c = controls();
  EXPECT_EQ(c.lblTime->text(), "3:20");
  EXPECT_EQ(c.Sldposition->maximum(), 200);
  play();
  // The player keeps what the sliders asked for, as a later play or the command line reads it.
  const song::SongPlayer& player = app->context().songPlayer();
  struct Row {
    int tempo;
    const char* length;
  };
  // The length changes in proportion to the percentage, 200 * (1 - tempo / 100): 30 leaves 140 s
  // or 2:20, and -30 gives 260 s or 4:20. It is not 200 divided by the new speed, which would show
  // 2:33 for 30.
  for (const Row& r : {Row{30, "2:20"}, Row{-30, "4:20"}, Row{10, "3:00"}, Row{-5, "3:30"}}) {
    SCOPED_TRACE(r.tempo);
    c.Hstempo->setValue(r.tempo);
    EXPECT_EQ(c.lblTime->text(), r.length);
    EXPECT_EQ(c.LbltKTM->text(), QString::number(r.tempo) + "%");
    for (int i : {0, 1}) EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO), float(r.tempo));
    EXPECT_EQ(player.tempo(), r.tempo);
  }
  for (int key : {-8, 3, 8}) {
    // Despite its name this slider sets the key, in semitones; the tempo slider is Hstempo.
    c.HscrollTempo->setValue(key);
    EXPECT_EQ(c.LblToneM->text(), QString::number(key));
    for (int i : {0, 1}) EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO_PITCH), float(key));
    EXPECT_EQ(player.key(), key);
  }
  // A click on the key's label puts the key back to 0, and the slider, the label and both channels
  // must follow. The tempo label does the same for the tempo below.
  c.LblToneM->clicked();
  EXPECT_EQ(c.HscrollTempo->value(), 0);
  EXPECT_EQ(c.LblToneM->text(), "0");
  for (int i : {0, 1}) EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO_PITCH), 0.0f);
  c.LbltKTM->clicked();
  EXPECT_EQ(c.Hstempo->value(), 0);
  EXPECT_EQ(c.LbltKTM->text(), "0%");
  EXPECT_EQ(c.lblTime->text(), "3:20");
  for (int i : {0, 1}) EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO), 0.0f);
  EXPECT_EQ(player.key(), 0);
  EXPECT_EQ(player.tempo(), 0);

  // Seeking: every track to the same second, the second track past its end too.
  for (const int second : {50, 10}) {
    SCOPED_TRACE(second);
    c.Sldposition->setValue(second);
    const QPoint knob = c.Sldposition->rect().center();
    QTest::mousePress(c.Sldposition, Qt::LeftButton, {}, knob);
    // The press lands on the middle of the slider, so the value is set once more to make sure that
    // the release sees the wanted second.
    c.Sldposition->setValue(second);
    QTest::mouseRelease(c.Sldposition, Qt::LeftButton, {}, knob);
    EXPECT_EQ(c.Sldposition->value(), second);
    EXPECT_NEAR(package::heardSeconds(state().Tracks), second, 0.05);
    const double second1 =
        BASS_ChannelBytes2Seconds(track(1), BASS_ChannelGetPosition(track(1), BASS_POS_BYTE));
    // The second track cannot go beyond its own length: a seek to 50 leaves it at 20, a seek to 10
    // puts it at 10.
    EXPECT_NEAR(second1, std::min(second, 20), 0.05);
  }
  // Sought back under its end, the second track sounds again.
  ASSERT_TRUE(runEventsUntil(
      [&] {
        // The seek check above allows only 0.05 s around 10, so a position past 10.2 can be
        // reached only by playing on.
        return BASS_ChannelBytes2Seconds(track(1),
                                         BASS_ChannelGetPosition(track(1), BASS_POS_BYTE)) > 10.2;
      },
      3000));
  stop();
}

// An LRC member is read only at play, whereas a SYLT frame in the third track fills the lyrics and
// starts Timer1 already at load. With no such frame the LRC still serves, even with three tracks.
TEST_F(PackageWindow, LyricsComeFromTheLrcMemberAtPlayAndFromTheSourceSongsSyltFrame) {
  const QByteArray audio = wav(1.0);
  const QByteArray lrc = "[00:01]prima riga\r\n[00:03]seconda\r\n";
  const QByteArray sourceSong = syltMp3({{"/Sil", 500}, {"la", 900}, {"/ba", 1300}}, 2.0);
  struct Row {
    const char* what;
    std::vector<Member> members;
    QStringList atLoad, atPlay;
    bool timersAtLoad;
  };
  const std::vector<Row> rows = {
      {"LRC member, two tracks",
       {{"a.wav", audio}, {"b.wav", audio}, {"LIRICA.LRC", lrc}},
       {},
       {"PRIMA RIGA", "SECONDA"},
       false},
      {"no LRC member", {{"a.wav", audio}, {"b.wav", audio}}, {}, {}, false},
      {"three tracks: the source song's SYLT frame replaces the LRC",
       {{"BackingTrack.MP3", audio},
        {"vocaltrack.MP3", audio},
        {"ZZZZ.MP3", sourceSong},
        {"LIRICA.LRC", lrc}},
       {"SIL", "LA", "BA"},
       {"SIL", "LA", "BA"},
       true},
      {"three tracks, no SYLT frame in the third",
       {{"a.wav", audio}, {"b.wav", audio}, {"c.wav", audio}, {"LIRICA.LRC", lrc}},
       {},
       {"PRIMA RIGA", "SECONDA"},
       false},
  };
  auto units = [&] {
    QStringList out;
    const auto& u = state().Lyrics.Units;
    // Starts at 1 because the first entry holds no syllable to compare. The expected texts are in
    // capitals and without the leading slash of the SYLT syllables.
    for (size_t i = 1; i < u.size(); ++i) out << u[i].Text;
    return out;
  };
  Controls& c = controls();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Timers left running by the previous row would make the check after the load pass or fail for
    // the wrong reason.
    c.Timer1->stop();
    c.tmrSYLTmp3->stop();
    load(package("Testo.KPX", r.members));
    EXPECT_EQ(units(), r.atLoad);
    EXPECT_EQ(c.Timer1->isActive(), r.timersAtLoad);
    for (int round = 0; round < 2; ++round) {  // played twice, the same lyrics each time
      SCOPED_TRACE(round);
      play();
      EXPECT_EQ(units(), r.atPlay);
      // The timers follow the lyrics: a package without any must play with both of them stopped.
      EXPECT_EQ(c.Timer1->isActive(), !r.atPlay.isEmpty());
      EXPECT_EQ(c.tmrSYLTmp3->isActive(), !r.atPlay.isEmpty());
      stop();
    }
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

// Only b.wav and c.wav are protected, so a.wav has to decode in each row. A cancelled box and a
// wrong password must end the same way: names kept in the list, handles zero, one message.
TEST_F(PackageWindow, AProtectedPackageAsksForItsPasswordOnceAndWithoutItsTracksAreSilent) {
  const QByteArray audio = wav(1.0);
  struct Row {
    const char* what;
    std::optional<QString> typed;  // nullopt: the box is cancelled
    bool decoded;
  };
  for (const Row& r : {Row{"the right password", QStringLiteral("kpx"), true},
                       Row{"cancelled", std::nullopt, false},
                       Row{"a wrong password", QStringLiteral("nope"), false}}) {
    SCOPED_TRACE(r.what);
    // The counts below are per row, so the record must be empty before each load.
    dialogs.clearRecord();
    if (r.typed)
      dialogs.typeInput(*r.typed);
    else
      dialogs.cancelInput();
    load(package("Chiuso.KPX", {{"a.wav", audio}, {"b.wav", audio, true}, {"c.wav", audio, true}}));
    ASSERT_EQ(dialogs.inputs().size(), 1u);
    EXPECT_TRUE(dialogs.inputs()[0].password);
    EXPECT_TRUE(dialogs.inputs()[0].prompt.contains("Chiuso.KPX"));
    EXPECT_EQ(trackNames(), (QStringList{"a.wav", "b.wav", "c.wav"})) << "every place is kept";
    EXPECT_NE(track(0), 0u);
    for (int i : {1, 2}) EXPECT_EQ(track(i) != 0, r.decoded) << i;
    // Without the password the members that stay silent are named, once, at load.
    ASSERT_EQ(dialogs.messages().size(), r.decoded ? 0u : 1u);
    if (!r.decoded) {
      EXPECT_TRUE(dialogs.messages()[0].text.contains("b.wav"));
      EXPECT_TRUE(dialogs.messages()[0].text.contains("c.wav"));
    }
    play();
    EXPECT_EQ(dialogs.inputs().size(), 1u) << "asked once for the package";
    // Still the count from the load: playing must not repeat the message about the silent members.
    EXPECT_EQ(dialogs.messages().size(), r.decoded ? 0u : 1u);
    for (int i : {1, 2}) EXPECT_EQ(track(i) != 0, r.decoded) << i;
    stop();
  }
}

// Many members left out: the first few, each on a line of bounded length, and a count.
TEST_F(PackageWindow, AMessageAboutManyMembersLeftOutShowsTheFirstFewAndACount) {
  const QByteArray audio = wav(0.2);
  // The long name has 304 characters, well over the 200 allowed to a line. It sorts before the
  // names in "p", so it is the first one listed, at lines[1].
  std::vector<Member> members = {{"a.wav", audio}, {QString(300, 'n') + ".wav", audio, true}};
  for (int i = 0; i < 30; ++i)
    members.push_back({QStringLiteral("p%1.wav").arg(i, 2, 10, QChar('0')), audio, true});
  dialogs.clearRecord();
  dialogs.cancelInput();
  load(package("Molti.KPX", members));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  const QStringList lines = dialogs.messages()[0].text.split('\n');
  EXPECT_EQ(lines.front(), "These members of the package are left out:");
  // One heading, ten members and the closing count make 12 lines. Of the 31 protected members 10
  // are shown, which leaves the 21 in the last line.
  ASSERT_EQ(lines.size(), 12) << dialogs.messages()[0].text.toStdString();
  EXPECT_EQ(lines.back(), QStringLiteral("\u2026 and 21 more (31 in all)"));
  for (const QString& line : lines) EXPECT_LE(line.size(), 200) << line.toStdString();
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << "the long name is cut";
}

TEST_F(PackageWindow, APackageThatCannotBePlayedSaysWhyAndLeavesNothingBehind) {
  struct Row {
    const char* name;
    QByteArray bytes;  // empty: made as a package of `members`
    std::vector<Member> members;
    const char* says;
  };
  // Each row fails at a later stage: bytes without a ZIP signature, a signature with no archive
  // behind it, and a sound archive holding only text and lyrics. Each has its own message.
  const std::vector<Row> rows = {
      {"noise.KPX", QByteArray(4000, '\x5A'), {}, "is not a ZIP archive"},
      {"cut.KPX", "PK\x03\x04 cut short", {}, "Not a zip archive"},
      {"words.KPX",
       {},
       {{"words.txt", "only words"}, {"LIRICA.LRC", "[00:01]la\r\n"}},
       "holds no audio track"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // package() writes the archive itself, whereas filePath() only names a file, so the raw bytes
    // have to be written separately below.
    const QString p = r.bytes.isEmpty() ? package(QString::fromLatin1(r.name), r.members)
                                        : songs.filePath(QString::fromLatin1(r.name));
    if (!r.bytes.isEmpty()) {
      ASSERT_TRUE(writeBytes(p, r.bytes.toStdString()));
    }
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    dialogs.clearRecord();
    load(p);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith("The package cannot be played:"));
    EXPECT_TRUE(dialogs.messages()[0].text.contains(r.says))
        << dialogs.messages()[0].text.toStdString();
    EXPECT_EQ(dialogs.messages()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(state().Tracks.TrackCount, 0);
    EXPECT_EQ(controls().lblTime->text(), "0:00");
    // Nothing to play, and the next song can be loaded at once.
    EXPECT_FALSE(controls().CmdPlw->isEnabled());
    EXPECT_TRUE(controls().CmdCarica->isEnabled());
    EXPECT_EQ(package::heardSeconds(state().Tracks), -1.0);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "the package is left as it was";
    // The search covers hidden entries and subdirectories, and a leftover folder would fail too,
    // since its name lacks the two permitted endings. Only unpacked text and lyrics may remain.
    QStringList left;
    for (QDirIterator it(tmpk(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
      left << it.next();
    for (const QString& l : left)
      EXPECT_TRUE(l.endsWith(".txt") || l.endsWith(".LRC")) << l.toStdString();
  }
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

TEST_F(PackageWindow, APlayingSyllableLightsWithinAFrameOfTheClockReachingIt) {
  // Times off the 10 ms grid of the clock timer, so its phase differs for each syllable.
  const id3::Syllables syllables = {{"/a", 1500}, {"b", 1733}, {"c", 2011},
                                    {"d", 2257},  {"e", 2489}, {"f", 2771}};
  const QByteArray audio = wav(3.5);
  load(package("Live.KPX", {{"BackingTrack.MP3", audio},
                            {"vocaltrack.MP3", audio},
                            {"ZZZZ.MP3", syltMp3(syllables, 3.5)}}));
  LyricsDisplay& display = app->karaoke().display;
  const size_t n = syllables.size();
  // Wall-clock ms at which the package's clock track was first heard at each syllable, and
  // at which the syllable was lit.
  std::vector<double> heardAt(n, -1), litAt(n, -1);
  QElapsedTimer wall;
  wall.start();
  auto now = [&] { return double(wall.nsecsElapsed()) / 1e6; };
  double worstApart = 0;
  // Notes the first moment at which the clock track has reached each syllable. It must be polled
  // often, because the recorded time is that of the poll and a late one would make the delay look
  // shorter.
  auto watchHeard = [&] {
    const double heardMs = package::heardSeconds(state().Tracks) * 1000.0;
    // What the mixer plays is what is heard of its tracks, not ~70 ms of rendering ahead.
    const HSTREAM mixer = state().PlayChannel;
    const double mixerMs =
        BASS_ChannelBytes2Seconds(mixer, BASS_ChannelGetPosition(mixer, BASS_POS_BYTE)) * 1000.0;
    // Read one after the other: the null device's heard index may step 10 ms between.
    if (heardMs > 100) worstApart = std::max(worstApart, std::abs(heardMs - mixerMs));
    for (size_t k = 0; k < n; ++k)
      if (heardAt[k] < 0 && heardMs >= syllables[k].second) heardAt[k] = now();
  };
  // The clock is read again before the syllable is judged; otherwise one reached since the last
  // poll would count as lit too early. Units are numbered from 1, so unit 1 is syllables[0], and
  // the test for Unit >= 1 discards the value that wraps around for 0.
  display.onDrawn = [&](const HighlightStep& step) {
    watchHeard();
    const size_t k = size_t(step.Unit) - 1;
    if (step.Unit >= 1 && k < n) {
      litAt[k] = now();
      EXPECT_GE(heardAt[k], 0.0) << "lit before it was heard: " << syllables[k].first;
    }
  };
  play();
  ASSERT_TRUE(runEventsUntil(
      [&] {
        watchHeard();
        return litAt.back() >= 0;
      },
      6000));
  std::vector<double> lags;
  // Both times come from the same wall clock, so their difference is the delay in milliseconds.
  // After sorting, lags[n / 2] is the fourth of six, the upper of the two middle values.
  for (size_t k = 0; k < n; ++k) lags.push_back(litAt[k] - heardAt[k]);
  std::sort(lags.begin(), lags.end());
  std::printf(
      "package: highlight delay after the syllable is heard, ms: median %.2f, max %.2f "
      "(n=%zu); clock track and mixer apart by at most %.1f ms\n",
      lags[n / 2], lags.back(), n, worstApart);
  // The clock ticks every 10 ms, the highlighter draws at the next frame; 1 ms for itself.
  EXPECT_LE(lags[n / 2], 11.0 + LyricsDisplay::frameIntervalMs());
  EXPECT_LE(lags.back(), 40.0) << "far off even for a loaded machine";
  EXPECT_LE(worstApart, 15.0);
  stop();
}

// Power of a frequency in a mono signal between two times (Goertzel).
double tonePower(const std::vector<float>& x, double hz, double from, double to) {
  const size_t a = size_t(from * 44100), b = std::min(x.size(), size_t(to * 44100));
  // The Goertzel recurrence needs only this one coefficient and the last two states, so a single
  // frequency is measured without a full transform. The sample rate is taken to be 44100.
  const double k = 2 * std::cos(2 * M_PI * hz / 44100);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Dividing by the number of samples N gives A * A * N / 4 for a sine of amplitude A. At 0.25 *
  // 100/127, about 0.197, over one second this is about 427.
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(std::max<size_t>(1, b - a));
}

// The mixdown un-mutes every track, as a click on its box does; only the song's settings
// file mutes one again.
TEST_F(PackageWindow, TheMixdownHearsATrackMutedBeforeItUnlessTheSettingsMuteIt) {
  // Each track carries its own tone, so the mix shows which tracks were heard. Over the one-second
  // window 440 and 1000 Hz both complete whole cycles, which keeps either tone from leaking into
  // the other's reading.
  const std::array<double, 2> hz = {440, 1000};
  const auto tone = [](double f) {
    return
        [f](int64_t i, int) { return 0.25f * float(std::sin(2 * M_PI * f * double(i) / 44100)); };
  };
  const QString song = package("Due.KPX", {{"BackingTrack.MP3", wav(1.5, tone(hz[0]))},
                                           {"vocaltrack.MP3", wav(1.5, tone(hz[1]))}});
  struct Row {
    const char* what;
    std::vector<int> muted;
    bool saved;  // "SAVE MODIFY" pressed with those boxes unticked
    std::array<bool, 2> heard;
  };
  const Row rows[] = {
      {"nothing muted", {}, false, {true, true}},
      {"the voice muted", {1}, false, {true, true}},
      {"the music muted", {0}, false, {true, true}},
      {"both muted", {0, 1}, false, {true, true}},
      {"the voice muted in the settings file", {1}, true, {true, false}},
  };
  // The settings file is named after the whole package file name with ".txt" added, so Due.KPX
  // gives Due.KPX.txt.
  const QString settings = QDir(ctx().folder.folder("SONGCUSTOM")).filePath("Due.KPX.txt");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Must come before the load, so that no row starts with mutes saved earlier. The removal after
    // the loop does the same for the file that the last row writes.
    QFile::remove(settings);
    load(song);
    play();
    Controls& c = controls();
    for (int i : r.muted) {
      c.Check1[size_t(i)]->click();
      ASSERT_FALSE(c.Check1[size_t(i)]->isChecked());
    }
    // Pressed while the boxes are still unticked, since it is their state at this moment that goes
    // into the file. The check below also shows that muting alone writes no file.
    if (r.saved) c.CmdMidi->click();
    ASSERT_EQ(QFile::exists(settings), r.saved);
    stop();
    ASSERT_TRUE(c.BtnMix->isEnabled());
    dialogs.cancelFile();  // "Save WAVE File As": the mix stays as LiveTrack.wav
    c.BtnMix->click();
    const WavFile mix = readWav(path("LiveTrack.wav").toStdString());
    ASSERT_TRUE(mix.opened);
    const std::vector<float> x = mix.mono();
    for (size_t i = 0; i < hz.size(); ++i) {
      // The window from 0.2 to 1.2 s lies inside the 1.5 s tracks, clear of their start and end.
      const double p = tonePower(x, hz[i], 0.2, 1.2);
      // A track heard at its slider's 100/127 gives about 430; a muted one nothing.
      if (r.heard[i])
        EXPECT_GT(p, 100.0) << "track " << i;
      else
        EXPECT_LT(p, 0.01) << "track " << i;
    }
  }
  QFile::remove(settings);
}

}  // namespace
}  // namespace quorvel::testing
