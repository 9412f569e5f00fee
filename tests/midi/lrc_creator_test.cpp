/*
 * Checks how the words of a song become an LRC file, from the time of each line down to the bytes
 * on disk. Small MIDI files are built from event lists, written to a temporary folder and read
 * back through readLrcLines for the lines alone, or through Lrc_batch for the lines and the output
 * file. Line times are also held against the MIDI layer's own tempo map and against a full render
 * of a real song.
 */
#include "midi/lrc_creator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/text_codec.h"
#include "midi/midi_adjust.h"
#include "midi/song_facts.h"
#include "odd_files.h"
#include "platform/audio/quorvel_audio.h"
#include "smf_writer.h"
#include "song/song_streams.h"
#include "song/tempo_keeper.h"
#include "testdata.h"

namespace quorvel {
namespace {

constexpr uint8_t kText = 0x01;
constexpr uint8_t kLyric = 0x05;

// One event at an absolute tick. The type decides whether text or us (microseconds a quarter) is
// used.
struct Ev {
  uint32_t tick;
  uint8_t type;  // meta type; 0x51 with `us` for a tempo
  std::string text;
  uint32_t us = 0;
};

testing::Track track(std::vector<Ev> events) {
  // The sort is stable so that events on one tick stay in the order given. It also keeps e.tick -
  // last from wrapping round, as both are unsigned: ticks 0, 960 and 2400 are written as gaps of
  // 0, 960 and 1440.
  std::stable_sort(events.begin(), events.end(),
                   [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
  testing::Track t;
  uint32_t last = 0;
  for (const Ev& e : events) {
    if (e.type == 0x51)
      t.tempo(e.tick - last, e.us);
    else
      t.meta(e.tick - last, e.type, e.text);
    last = e.tick;
  }
  t.end();
  return t;
}

// Format 1: the tempo map in the conductor track, the words in the second.
std::vector<uint8_t> song(uint16_t ppq, const std::vector<std::pair<uint32_t, uint32_t>>& tempos,
                          const std::vector<Ev>& words) {
  std::vector<Ev> conductor;
  for (const auto& [tick, us] : tempos) conductor.push_back({tick, 0x51, {}, us});
  return testing::smfFile(1, ppq, {track(conductor), track(words)});
}

class LrcCreator : public ::testing::Test {
 protected:
  // Device 0 is BASS's no-sound device, so streams can be decoded on a machine without a sound
  // card.
  static void SetUpTestSuite() { BASS_Init(0, 44100, 0, nullptr, nullptr); }
  static void TearDownTestSuite() { BASS_Free(); }

  QString write(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
  }
  static QByteArray readAll(const QString& path) {
    QFile f(path);
    // The marker text tells a missing file from an empty one, which is what a song without lines
    // should leave.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static QString realFile(const char* name) {
    return QString::fromStdString(testing::testdataFile(std::string("midi/") + name).string());
  }

  QTemporaryDir dir_;
};

// Seconds at which the MIDI layer renders `tick` of the file, through its tempo map.
double layerSeconds(const QString& path, uint32_t tick) {
  const std::wstring wide = wideFileName(path);
  const HSTREAM s =
      BASS_MIDI_StreamCreateFile(FALSE, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE, 0);
  if (!s) return -1;
  BASS_ChannelSetPosition(s, tick, BASS_POS_MIDI_TICK);
  // The position was set in ticks and is read back in bytes, so the MIDI layer has to apply the
  // tempo map itself. That gives a time which does not depend on the LRC code.
  const double seconds = BASS_ChannelBytes2Seconds(s, BASS_ChannelGetPosition(s, BASS_POS_BYTE));
  BASS_StreamFree(s);
  return seconds;
}

TEST_F(LrcCreator, LineTimesFollowTheTempoMapAndTheTempoFactor) {
  using Tempos = std::vector<std::pair<uint32_t, uint32_t>>;
  const Tempos constant{{0, 750000}};
  const Tempos doublesAtBar9{{0, 1000000}, {15360, 500000}};  // 4/4 at 480 a quarter
  const Tempos lateFirstTempo{{9600, 1000000}};               // 120 bpm until then
  struct Case {
    const char* what;
    Tempos tempos;
    double slider;
    std::vector<uint32_t> secondSyllables;  // ticks
    std::vector<int> seconds;
  } cases[] = {
      {"constant tempo", constant, 10, {1000, 30000, 48576}, {1, 46, 75}},
      {"tempo doubles at bar 9", doublesAtBar9, 10, {4800, 15600, 24240}, {10, 32, 41}},
      {"doubling at slider 0", doublesAtBar9, 0, {4800, 15600, 24240}, {6, 21, 27}},
      {"first tempo late", lateFirstTempo, 10, {4800, 14640}, {5, 20}},
      {"first tempo late at slider 20", lateFirstTempo, 20, {4800, 14640}, {10, 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Ev> words;
    for (uint32_t t : c.secondSyllables) {
      // The slash opens the line and t is its second syllable, so the first one at t - 120 must
      // not set the time: tick 4680 at 60 bpm is 9.75 s and would give 9 instead of 10.
      words.push_back({t - 120, kLyric, "/la"});
      words.push_back({t, kLyric, "la"});
      words.push_back({t + 120, kLyric, "la"});
    }
    const std::vector<uint8_t> bytes = song(480, c.tempos, words);
    const QString path = write("song.mid", bytes);
    const float factor = midi::tempoFactorForSlider(c.slider);
    const LrcLines lrc = readLrcLines(path, factor);
    ASSERT_TRUE(lrc.Read) << lrc.Error.toStdString();
    ASSERT_EQ(lrc.Lines.size(), c.seconds.size());
    const SongFacts facts = readSongFacts(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      const uint32_t tick = c.secondSyllables[i];
      EXPECT_EQ(lrc.Lines[i].LineTime, c.seconds[i]) << "line " << i;
      EXPECT_EQ(lrc.Lines[i].Text, "LALALA");
      // The MIDI layer's conversion, scaled; with one tempo the player's lyric clock agrees.
      EXPECT_EQ(lrc.Lines[i].LineTime, int(std::floor(layerSeconds(path, tick) * factor)));
      // MsPerTick is one number for the whole song, so it fits only when a single tempo holds from
      // tick 0 and the slider leaves it unscaled. Here it is 750000 / 120 / 4000 = 1.5625, and
      // tick 30000 gives 46.875 s, so 46.
      if (c.tempos.size() == 1 && c.tempos[0].first == 0 && c.slider == 10) {
        EXPECT_EQ(lrc.Lines[i].LineTime, int(facts.MsPerTick * tick / 1000));
      }
    }
  }
}

// A karaoke file in text events: information texts, words before the first break, the
// three break marks, a mid-song information text and an empty event, a line of one
// syllable, a time past a minute, and a word outside ASCII.
TEST_F(LrcCreator, LinesAsTheFileHoldsThem) {
  auto at = [](double seconds) { return uint32_t(std::lround(seconds * 960)); };  // 120 bpm
  // There are 22 events, because text marks are taken only when there are more than 20; a much
  // shorter song would give no lines at all.
  const std::vector<Ev> words = {
      {0, kText, "@KMIDI KARAOKE FILE"},
      {0, kText, "@TTitolo"},
      {at(0.5), kText, "Intro "},
      {at(1.0), kText, "words"},
      {at(2.5), kText, "\\Pri"},
      {at(3.2), kText, "ma "},
      {at(3.6), kText, "li"},
      {at(4.0), kText, "nea"},
      {at(6.0), kText, "/se"},
      {at(6.9), kText, "con"},
      {at(7.2), kText, "da "},
      {at(7.5), kText, "caf\xC3\xA9"},
      {at(9.0), kText, "<ter"},
      {at(9.5), kText, "za"},
      {at(10.0), kText, "@Isome information"},
      {at(10.5), kText, ""},
      {at(12.0), kText, "/Oh"},
      {at(75.5), kText, "/quar"},
      {at(75.9), kText, "ta"},
      {at(129.5), kText, "/ul"},
      {at(130.2), kText, "ti"},
      {at(130.6), kText, "mo"},
  };
  const QString path = write("song.kar", song(480, {{0, 500000}}, words));
  const QString lrc = dir_.filePath(kLrcFileName);
  {
    QFile old(lrc);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[00:00]LINES OF THE SONG BEFORE\r\n");
  }
  const LrcBatchResult r = Lrc_batch(path, dir_.path(), 1.0f);
  EXPECT_TRUE(r.WriteError.isEmpty()) << r.WriteError.toStdString();
  EXPECT_EQ(r.Path, lrc);
  // A stamp is the whole second of the line's second syllable, less one from 3 s on: PRIMA LINEA
  // is at 3.2 s, so 3 - 1 = 2, while INTRO WORDS at 1.0 s stays at 1. OH has one syllable and uses
  // its own 12 s, giving 11. QUARTA at 75.9 s gives 75 - 1 = 74, written 01:14. The accented
  // letter goes in as UTF-8 and comes out as the single Windows-1252 byte C9, its capital.
  EXPECT_EQ(readAll(lrc), QByteArray("[00:01]INTRO WORDS\r\n"
                                     "[00:02]PRIMA LINEA\r\n"
                                     "[00:05]SECONDA CAF\xC9\r\n"
                                     "[00:08]TERZA\r\n"
                                     "[00:11]OH\r\n"
                                     "[01:14]QUARTA\r\n"
                                     "[02:09]ULTIMO\r\n"));
}

// Six lyric marks are enough for them to be used, however many texts there are. With fewer, the
// text marks take over from 21 on, and below both limits there are no lines.
TEST_F(LrcCreator, LyricMarksFirstThenTextMarksThenNone) {
  struct Case {
    int lyrics, texts;
    const char* firstLine;  // nullptr: no lines
  } cases[] = {{6, 30, "L0"}, {5, 21, "T0"}, {5, 20, nullptr}, {0, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lyrics) + " lyric, " + std::to_string(c.texts) + " text");
    std::vector<Ev> words;
    // The letters l and t differ so that the first line, L0 or T0, shows which kind was chosen.
    for (int i = 0; i < c.lyrics; ++i)
      words.push_back({uint32_t(100 * i), kLyric, "/l" + std::to_string(i)});
    for (int i = 0; i < c.texts; ++i)
      words.push_back({uint32_t(100 * i), kText, "/t" + std::to_string(i)});
    const QString path = write("song.mid", song(96, {}, words));
    const LrcBatchResult r = Lrc_batch(path, dir_.path(), 1.0f);
    ASSERT_TRUE(r.Song.Read);
    if (c.firstLine) {
      ASSERT_FALSE(r.Song.Lines.empty());
      EXPECT_EQ(r.Song.Lines.front().Text, c.firstLine);
    } else {
      // A song without usable marks is no failure: Read is true and the file is still written,
      // with nothing in it.
      EXPECT_TRUE(r.Song.Lines.empty());
      EXPECT_EQ(readAll(r.Path), QByteArray());
    }
  }
}

// Bad input: the reason in words, no wait on a FIFO, and the song's file left empty
// rather than holding the lines of another song.
TEST_F(LrcCreator, UnreadableSongsSayWhy) {
  const QString fifo = dir_.filePath("pipe.kar");
  ASSERT_TRUE(testing::makeFifo(fifo));
  // Fourteen bytes are as long as a MIDI header chunk, so the length alone does not rule the file
  // out.
  const QString notMidi = write("noise.mid", {'R', 'I', 'F', 'X', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const QString out = dir_.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  struct Case {
    QString song;
    const char* says;
  } cases[] = {{fifo, "not a regular file"},
               {dir_.filePath("missing.kar"), "no such file"},
               {dir_.path(), "folder"},
               {notMidi, "not a MIDI file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song.toStdString());
    testing::FifoGuard guard(fifo);
    {
      // Written anew for each case, since the case before it left the file empty. The block closes
      // it before Lrc_batch runs.
      QFile old(QDir(out).filePath(kLrcFileName));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("[00:05]ANOTHER SONG\r\n");
    }
    const LrcBatchResult r = Lrc_batch(c.song, out, 1.0f);
    EXPECT_FALSE(guard.fired()) << "the creator waited on the FIFO";
    EXPECT_FALSE(r.Song.Read);
    EXPECT_TRUE(r.Song.Error.contains(c.says)) << r.Song.Error.toStdString();
    EXPECT_EQ(readAll(r.Path), QByteArray());
  }
  // A folder that cannot take the file: said, nothing written.
  const LrcBatchResult r = Lrc_batch(notMidi, dir_.filePath("no/such/folder"), 1.0f);
  EXPECT_FALSE(r.WriteError.isEmpty());
  EXPECT_FALSE(QFile::exists(r.Path));
}

TEST_F(LrcCreator, RealFiles) {
  QUORVEL_REQUIRE_TESTDATA();
  const QRegularExpression lineForm(QStringLiteral("^\\[(\\d{2,}):([0-5]\\d)\\]([^\\r\\n]+)$"));
  for (const auto& entry : std::filesystem::directory_iterator(testing::testdataDir() / "midi")) {
    SCOPED_TRACE(entry.path().filename().string());
    // Each song gets its own folder, as the output file has the same name for all of them.
    const QString folder = dir_.filePath(QString::fromStdString(entry.path().filename().string()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const LrcBatchResult r = Lrc_batch(QString::fromStdString(entry.path().string()), folder, 1.0f);
    ASSERT_TRUE(r.WriteError.isEmpty()) << r.WriteError.toStdString();
    const QByteArray bytes = readAll(r.Path);
    EXPECT_EQ(bytes, lrcFileBytes(r.Song.Lines));
    if (!bytes.isEmpty()) {
      EXPECT_TRUE(bytes.endsWith("\r\n"));
    }
    int previous = 0;
    // Splitting at LF leaves a CR at the end of each line's piece, so a line that ended in a bare
    // LF would be caught below.
    for (const QByteArray& raw : bytes.split('\n')) {
      if (raw.isEmpty()) continue;  // after the last line
      ASSERT_TRUE(raw.endsWith('\r')) << raw.toStdString();
      const QString line = decodeCp1252(std::string_view(raw.constData(), size_t(raw.size() - 1)));
      const QRegularExpressionMatch m = lineForm.match(line);
      ASSERT_TRUE(m.hasMatch()) << line.toStdString();
      const int time = m.captured(1).toInt() * 60 + m.captured(2).toInt();
      EXPECT_GE(time, previous) << line.toStdString();
      previous = time;
      const QString text = m.captured(3);
      EXPECT_EQ(text, upperOneToOne(text));
      EXPECT_FALSE(text.startsWith(u'@')) << line.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("KARAOKE FILE"))) << line.toStdString();
    }
  }

  // One line per lyric line, timed a second before its second syllable, except below 3 s.
  const LrcLines negra = readLrcLines(realFile("dmidiplayer__Negra_Sombra.kar"), 1.0f);
  ASSERT_FALSE(negra.Lines.empty());
  EXPECT_EQ(Lrc_format(negra.Lines.front()), QByteArray("[00:40]CANDO PENSO QUE TE FUCHES,\r\n"));
  EXPECT_EQ(Lrc_format(negra.Lines[2]), QByteArray("[00:58]\xD3 P\xC9 DOS MEUS CABEZALES\r\n"));
  const LrcLines twinkle = readLrcLines(realFile("dmidiplayer__twinkle.kar"), 1.0f);
  ASSERT_GE(twinkle.Lines.size(), 2u);
  EXPECT_EQ(lrcFileBytes({twinkle.Lines[0], twinkle.Lines[1]}),
            QByteArray("[00:02]TWINKLE, TWINKLE LITTLE STAR; \r\n"
                       "[00:05]HOW I WONDER WHAT YOU ARE. \r\n"));
  // Lines broken by carriage returns, as the player's timeline breaks them.
  const LrcLines stevens = readLrcLines(realFile("dwm__STEVENS.Wild_word_k.mid"), 1.0f);
  ASSERT_GE(stevens.Lines.size(), 2u);
  EXPECT_EQ(stevens.Lines[0].Text, "ALL RIGHTS RESERVED");
  EXPECT_EQ(stevens.Lines[1].Text, "LALALALALALALA LALA LALA. ");
}

// What a DECODE render hears: the position at each text mark's mix-time notification,
// with the tempo factor kept through the file's tempo events as play keeps it.
struct Heard {
  std::mutex m;
  std::vector<std::pair<DWORD, double>> marks;  // mark index, seconds
};

// Runs inside the render, once for each text mark. The data value is the mark's index, the same
// number that BASS_MIDI_StreamGetMark takes, so a notification can be matched to its mark.
void onText(HSYNC, DWORD channel, DWORD data, void* user) {
  auto* h = static_cast<Heard*>(user);
  const double s =
      BASS_ChannelBytes2Seconds(channel, BASS_ChannelGetPosition(channel, BASS_POS_BYTE));
  std::lock_guard lk(h->m);
  h->marks.emplace_back(data, s);
}

TEST_F(LrcCreator, NegraSombraLinesAreWhereTheRenderSingsThem) {
  QUORVEL_REQUIRE_TESTDATA();
  const QString path = realFile("dmidiplayer__Negra_Sombra.kar");
  for (double slider : {10.0, 4.0, 16.0}) {
    SCOPED_TRACE("SldTempo " + std::to_string(slider));
    // As quorvel-cli render shapes the stream.
    const HSTREAM s = song::openMidi(path, song::StreamUse::Decode);
    ASSERT_NE(s, 0u);
    std::atomic<float> factor{midi::tempoFactorForSlider(slider)};
    std::atomic<uint32_t> fileTempo{500000};
    song::TempoKeeper keeper(factor, fileTempo);
    keeper.scale(s, true);
    keeper.keepExact(s);
    Heard heard;
    // Set before any data is pulled, or the first marks would go by without a notification.
    ASSERT_TRUE(
        BASS_ChannelSetSync(s, BASS_SYNC_MIDI_TEXT | BASS_SYNC_MIXTIME, 0, &onText, &heard));

    // The second syllable of each line: the mark after each mark with a break.
    std::vector<DWORD> second;
    BASS_MIDI_MARK m{};
    // Marks are counted from 0 until the call fails. A break at index i makes i + 1 the second
    // syllable, the one whose time readLrcLines reports.
    for (DWORD i = 0; BASS_MIDI_StreamGetMark(s, BASS_MIDI_MARK_TEXT, i, &m); ++i)
      if (m.text && (m.text[0] == '/' || m.text[0] == '\\')) second.push_back(i + 1);

    std::vector<float> buf(2 * 8192);
    // Pulling data is what moves a decoding stream on and fires the notifications; the samples are
    // thrown away. BASS returns -1 once the song has ended.
    while (BASS_ChannelGetData(s, buf.data(),
                               DWORD(buf.size() * sizeof(float)) | BASS_DATA_FLOAT) != DWORD(-1)) {
    }
    BASS_StreamFree(s);

    const LrcLines lrc = readLrcLines(path, factor.load());
    ASSERT_EQ(lrc.Lines.size(), second.size());
    std::lock_guard lk(heard.m);
    for (size_t k = 0; k < second.size(); ++k) {
      const auto it = std::find_if(heard.marks.begin(), heard.marks.end(),
                                   [&](const auto& h) { return h.first == second[k]; });
      ASSERT_NE(it, heard.marks.end()) << "mark " << second[k] << " never heard";
      const double lineTime = lrc.Lines[k].LineTime;
      // LineTime is cut to whole seconds, so a syllable heard at 41.6 s must have a LineTime of
      // 41. The second that Lrc_format takes off is not part of LineTime.
      EXPECT_GE(it->second, lineTime) << "line " << k;
      EXPECT_LT(it->second, lineTime + 1.0) << "line " << k;
    }
  }
}

}  // namespace
}  // namespace quorvel
