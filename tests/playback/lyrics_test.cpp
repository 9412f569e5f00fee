// Where an audio song's lyrics come from (Lyrics3 before SYLT), the title boxes, the
// unsynchronised-tag message, and the 10 ms clock that the highlighter follows.
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <map>

#include "id3_builder.h"
#include "platform/ui/picture_box.h"
#include "playback_fixture.h"
#include "tags/id3v230_reader.h"
#include "testdata.h"

namespace quorvel::testing {
namespace {

// The encoded audio is the same for every case; lame runs once per length.
const std::string& mp3Audio(const QString& workDir, double seconds) {
  // The cache lasts for the whole test process. Returning a reference is sound because std::map
  // does not move its elements when others are added. workDir matters only when a length is first
  // asked for, and a failed encode is kept too, as an empty string that song() reports.
  static std::map<double, std::string> cache;
  auto it = cache.find(seconds);
  if (it == cache.end()) it = cache.emplace(seconds, encodeMp3(workDir, seconds)).first;
  return it->second;
}

// Builds MP3 songs by joining bytes: `front` takes an ID3v2 tag, `back` takes Lyrics3 and ID3v1
// data, and the cached audio sits between them.
class AudioSongLyrics : public PlaybackFixture {
 protected:
  QString song(const QString& name, const std::string& front, const std::string& back,
               double seconds = 1.0) {
    const std::string& audio = mp3Audio(dir.path(), seconds);
    EXPECT_FALSE(audio.empty()) << "lame did not encode";
    const QString p = path(name);
    writeBytes(p, front + audio + back);
    return p;
  }
  QStringList unitTexts() const {
    QStringList out;
    const auto& units = app->context().state.Lyrics.Units;
    // Unit 0 is an entry that the timeline holds even without syllables, so the texts start at 1.
    for (size_t i = 1; i < units.size(); ++i) out << units[i].Text;
    return out;
  }
  // Texts of the highlighted steps in drawing order, filled through the onDrawn callback.
  QStringList drawn;
};

TEST_F(AudioSongLyrics, Lyrics3ComesFirstAndAnEmptyLyrics3FieldHidesTheSyltFrame) {
  const std::string sylt = id3::syltTag({{"/Hel", 1000}, {"lo", 1500}, {"/world", 2000}});
  const std::string v1 = id3::v1({.title = "Padded Title", .artist = "Someone"});
  struct Case {
    const char* name;
    std::string front, back;
    QStringList units;
    // Lyrics3 lines start both lyric timers while loading. SYLT lyrics only set HasSylt and leave
    // the timers for the play button, so the two flags are never both true here.
    bool timersAtLoad;
    bool hasSylt;
  };
  // The expected units are in capitals because the timeline stores the text that way. In
  // empty-lyr.mp3 the LYR field holds only blanks, yet it still counts as the source: the SYLT
  // frame in front gives no units and HasSylt stays false.
  const std::vector<Case> cases = {
      {"both.mp3",
       sylt,
       id3::lyrics3({{"LYR", "[00:01]from lyrics three\r\n[00:02]again\r\n"}}) + v1,
       {"FROM LYRICS THREE", "AGAIN"},
       true,
       false},
      {"open-last-line.mp3",
       sylt,
       id3::lyrics3({{"LYR", "[00:01]first\r\n[00:03]last"}}),
       {"FIRST", "LAST"},
       true,
       false},
      {"empty-lyr.mp3", sylt, id3::lyrics3({{"LYR", "   "}}) + v1, {}, false, false},
      {"sylt-only.mp3", sylt, v1, {"HEL", "LO", "WORLD"}, false, true},
      {"sylt-no-v1.mp3", sylt, "", {"HEL", "LO", "WORLD"}, false, true},
      {"plain.mp3", "", v1, {}, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The same window serves every case, so lyrics, flag and timers are reset by hand; otherwise
    // what an earlier case left could pass for this one's result.
    state().Lyrics.clear();
    state().HasSylt = false;
    controls().Timer1->stop();
    controls().tmrSYLTmp3->stop();
    load(song(QString::fromLatin1(k.name), k.front, k.back));
    EXPECT_EQ(unitTexts(), k.units);
    EXPECT_EQ(controls().Timer1->isActive(), k.timersAtLoad);
    EXPECT_EQ(controls().tmrSYLTmp3->isActive(), k.timersAtLoad);
    EXPECT_EQ(state().HasSylt, k.hasSylt);
    // An ID3v1 tag is the last 128 bytes of the file and begins with TAG. The size test comes
    // first because the subtraction would wrap around on a shorter string. open-last-line.mp3 and
    // sylt-no-v1.mp3 have no such tag, so their title boxes must be empty.
    const bool tagged = k.back.size() >= 128 && k.back.substr(k.back.size() - 128, 3) == "TAG";
    EXPECT_EQ(controls().Title->text(), tagged ? "Padded Title" : "");
    EXPECT_EQ(controls().Artist->text(), tagged ? "Someone" : "");
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(AudioSongLyrics, WithoutAnId3v1TagTheId3v2TagNamesTheSong) {
  using id3::frame, id3::frame22, id3::frame24, id3::tag;
  // The ID3v1 names differ from those in the ID3v2 tags, so the boxes show which tag was used when
  // a file has both.
  const std::string v1 = id3::v1({.title = "Old Title", .artist = "Old Artist"});
  // Text encodings as tag editors write them: Latin-1 in 2.2, UTF-16 with a byte-order mark
  // in 2.3, UTF-8 in 2.4.
  const std::string v22 = tag(frame22("TT2", "\0Caf\xE9"_b) + frame22("TP1", "\0Mina"_b), 2);
  // The title ends in a space that the expected text lacks, so the reader has to trim it.
  const std::string v23 = tag(frame("TIT2", "\x01"_b + id3::utf16leWithBom(u"Caf\u00E9 ")) +
                                  frame("TPE1", "\x01"_b + id3::utf16leWithBom(u"Mina")),
                              3, 0, 64);
  // The literal is split after \x03 because C and a are hex digits and would be read as part of
  // the escape. The M of Mina is not one, so the artist needs no split. The title also ends in a
  // NUL byte that must not reach the box.
  const std::string v24 = tag(frame24("TIT2",
                                      "\x03"
                                      "Caf\xC3\xA9\0"_b) +
                                  frame24("TPE1", "\x03Mina"_b),
                              4);
  const struct {
    const char* name;
    std::string front, back;
    const char16_t *title, *artist;
  } cases[] = {
      {"v22.mp3", v22, "", u"Caf\u00E9", u"Mina"},
      {"v23.mp3", v23, "", u"Caf\u00E9", u"Mina"},
      {"v24.mp3", v24, "", u"Caf\u00E9", u"Mina"},
      {"v23-and-v1.mp3", v23, v1, u"Old Title", u"Old Artist"},
      {"v1-only.mp3", "", v1, u"Old Title", u"Old Artist"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    load(song(QString::fromLatin1(k.name), k.front, k.back));
    EXPECT_EQ(controls().Title->text(), QString::fromUtf16(k.title));
    EXPECT_EQ(controls().Artist->text(), QString::fromUtf16(k.artist));
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(AudioSongLyrics, SyltLinesAndPlayStartsTheLyricTimers) {
  load(song("sylt.mp3", id3::syltTag({{"/Hel", 1000}, {"lo", 1500}, {"/world", 2000}}), ""));
  const LyricTimeline& tl = state().Lyrics;
  ASSERT_EQ(tl.Units.size(), 4u);
  EXPECT_EQ(tl.Lines, (QStringList{"", "HELLO", "WORLD"}));
  // Columns count characters from 0: "lo" starts after the three letters of HEL.
  EXPECT_EQ(tl.Units[2].Column, 3);
  EXPECT_EQ(tl.Units[3].Line, 2);
  EXPECT_DOUBLE_EQ(tl.Units[2].Time, 1500.0);
  EXPECT_FALSE(controls().Timer1->isActive());

  controls().CmdPlw->click();
  // HasSylt is a request that play uses up: it starts both timers and clears the flag, while the
  // units stay in place.
  EXPECT_FALSE(state().HasSylt) << "cleared once the timers run";
  EXPECT_TRUE(controls().Timer1->isActive());
  EXPECT_TRUE(controls().tmrSYLTmp3->isActive());
  EXPECT_EQ(state().Lyrics.Units.size(), 4u);
  controls().CmdStw->click();
  EXPECT_FALSE(controls().Timer1->isActive());
  EXPECT_FALSE(controls().tmrSYLTmp3->isActive());
}

TEST_F(AudioSongLyrics, AnUnsynchronisedTagIsReportedAndGivesNoSyllables) {
  // 0x80 is the unsynchronisation bit in the flags of an ID3v2 header.
  load(song("unsync.mp3", id3::syltTag({{"/la", 1000}}, 0x80), ""));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, modID3V230Reader::kUnsyncMessage);
  EXPECT_EQ(dialogs.messages()[0].icon, ui::MsgIcon::Information);
  // Only the entry at index 0 is there, and the timeline is still marked Ready.
  EXPECT_EQ(state().Lyrics.Units.size(), 1u);
  EXPECT_TRUE(state().Lyrics.Ready);
}

TEST_F(AudioSongLyrics, TheClockIsTheHeardPositionAndLightsTheSyllableOnItsMillisecond) {
  // The second syllable lies beyond one minute, so a clock that dropped the minutes would be
  // noticed.
  load(song("clock.mp3", id3::syltTag({{"/one ", 1000}, {"two", 61500}}), "", 63.0));
  Controls& c = controls();
  c.CmdPlw->click();
  const HSTREAM ch = state().PlayChannel;
  ASSERT_NE(ch, 0u);
  // With both timers stopped and the stream paused, the clock and the highlighter move only when
  // the test calls them.
  c.Timer1->stop();
  c.tmrSYLTmp3->stop();
  ASSERT_TRUE(BASS_ChannelPause(ch));
  display->onDrawn = [&](const HighlightStep& step) { drawn.push_back(step.Text); };

  struct Step {
    double at;
    double clock;
    const char* lastDrawn;
  };
  // The syllable TWO is due at 61500 ms. At 61.499 s it must still be dark, and one millisecond
  // later it must be lit.
  for (const Step& s :
       {Step{61.0, 61.0, "ONE "}, Step{61.499, 61.499, "ONE "}, Step{61.5, 61.5, "TWO"}}) {
    SCOPED_TRACE(s.at);
    // BASS takes positions in bytes, so the seconds are converted for this stream first.
    ASSERT_TRUE(BASS_ChannelSetPosition(ch, BASS_ChannelSeconds2Bytes(ch, s.at), BASS_POS_BYTE));
    audio->lyrics.tmrSYLTmp3_Timer();
    EXPECT_NEAR(state().AudioClock, s.clock, 1e-4);  // one frame is 23 µs
    // The clock is read once and the highlighter then gets several ticks to catch up with it.
    // `drawn` is not emptied between steps, so where nothing new is due its last entry is still
    // the earlier syllable.
    for (int i = 0; i < 4; ++i) display->Timer1_Timer();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.back(), s.lastDrawn);
  }

  // The pane shows the line with its sung part in the sung colour.
  const QImage pane = c.Picture3->image();
  int sung = 0;
  for (int y = 0; y < pane.height(); ++y)
    for (int x = 0; x < pane.width(); ++x)
      if (pane.pixelColor(x, y) == app->context().lyricsLook.SungColor) ++sung;
  EXPECT_GT(sung, 100);
  app->window().grab().save(QString::fromStdString((artifactsDir() / "audio_sylt.png").string()));

  // Stopping clears PlayChannel, and the clock then turns negative, which is before any syllable.
  c.CmdStw->click();
  audio->lyrics.tmrSYLTmp3_Timer();
  EXPECT_LT(state().AudioClock, 0.0) << "no channel, no position";
}

TEST_F(AudioSongLyrics, PlayingSyllablesLightWithinAFrameOfTheClockReachingThem) {
  // Times off the 10 ms grid of the clock timer, so its phase differs for each syllable.
  const std::vector<std::pair<std::string, uint32_t>> syllables = {
      {"/a", 61500}, {"b", 61733}, {"c", 62011}, {"d", 62257}, {"e", 62489}, {"f", 62771}};
  load(song("live.mp3", id3::syltTag(syllables), "", 64.0));
  const size_t n = syllables.size();
  // Wall-clock ms at which the heard position first reached each syllable, and at which
  // the syllable was lit.
  std::vector<double> heardAt(n, -1), litAt(n, -1);
  QElapsedTimer wall;
  wall.start();
  auto now = [&] { return double(wall.nsecsElapsed()) / 1e6; };
  // Notes the first moment at which the heard position has passed each syllable; later calls leave
  // that time alone.
  auto watchHeard = [&] {
    const double heardMs = heardSeconds() * 1000.0;
    for (size_t k = 0; k < n; ++k)
      if (heardAt[k] < 0 && heardMs >= syllables[k].second) heardAt[k] = now();
  };
  display->onDrawn = [&](const HighlightStep& step) {
    // The position is sampled again before the check, because a syllable may have been reached
    // since the last poll and would otherwise look lit too early.
    watchHeard();
    // Units count from 1 and the table from 0. For unit 0 the subtraction wraps to a huge index,
    // which the test below keeps out of the vectors.
    const size_t k = size_t(step.Unit) - 1;
    if (step.Unit >= 1 && k < n) {
      litAt[k] = now();
      EXPECT_GE(heardAt[k], 0.0) << "lit before it was heard: " << syllables[k].first;
    }
  };
  Controls& c = controls();
  c.CmdPlw->click();
  const HSTREAM ch = state().PlayChannel;
  ASSERT_NE(ch, 0u);
  // Starting at 61 s leaves under two seconds of playing until the last syllable at 62.771 s.
  ASSERT_TRUE(BASS_ChannelSetPosition(ch, BASS_ChannelSeconds2Bytes(ch, 61.0), BASS_POS_BYTE));
  ASSERT_TRUE(runEventsUntil(
      [&] {
        watchHeard();
        return litAt.back() >= 0;
      },
      5000));
  std::vector<double> lags;
  for (size_t k = 0; k < n; ++k) lags.push_back(litAt[k] - heardAt[k]);
  // After sorting, lags[n / 2] is the upper of the two middle values: index 3 of the six.
  std::sort(lags.begin(), lags.end());
  std::printf("highlight delay after the syllable is heard, ms: median %.2f, max %.2f (n=%zu)\n",
              lags[n / 2], lags.back(), n);
  // The clock ticks every 10 ms, the highlighter draws at the next frame; 1 ms for itself.
  EXPECT_LE(lags[n / 2], 11.0 + LyricsDisplay::frameIntervalMs());
  EXPECT_LE(lags.back(), 40.0) << "far off even for a loaded machine";
}

}  // namespace
}  // namespace quorvel::testing
