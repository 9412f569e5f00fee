// The song player driven as a playlist would drive it: no window, no widget, only its
// commands and its signals, on the null output device (real time, no sound card).
#include "song/song_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

#include "id3_builder.h"
#include "package_files.h"
#include "smf_writer.h"
#include "song_files.h"

namespace quorvel::song {
namespace {

using testing::Member;
using testing::Track;

constexpr const char* kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Both channels carry the same wave, which is why pullAll can judge pitch and onset from the left
// one alone.
testing::SampleFn sine(double hz) {
  return [hz](int64_t i, int) {
    return float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100));
  };
}

// Eight syllables a fifth of a second apart from 0.25 s, notes under them, the end at 2 s
// (480 ticks a quarter at 120 bpm).
std::vector<uint8_t> karaokeMidi() {
  Track t;
  t.tempoAt(0, 500000);
  const char* words[] = {"/Twin", "kle ", "twin", "kle ", "lit", "tle ", "/star", "!"};
  for (uint32_t i = 0; i < 8; ++i) {
    // At 960 ticks a second, tick 240 is 0.25 s and a step of 192 ticks is 0.2 s; the last
    // syllable falls on tick 1584, 1.65 s in.
    const uint32_t tick = 240 + i * 192;
    t.metaAt(tick, 0x05, words[i]);
    // The note lasts 150 of the 192 ticks, so key 60 is released before the next syllable strikes
    // it again.
    t.noteAt(tick, tick + 150, 60);
  }
  t.endAt(1920);
  return testing::smfFile(0, 480, {t});
}

// Writes its songs into a temporary folder and opens BASS afresh for each test. The players are
// locals of the test bodies, so they are gone before TearDown frees BASS.
class SongPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps references to argc and argv for as long as it lives, so they are
    // static. The application itself is not deleted: it stays for the tests that follow.
    static int argc = 1;
    static char name[] = "quorvel_tests_song_player";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  }
  void TearDown() override { BASS_Free(); }

  QString file(const QString& name) const { return dir.filePath(name); }
  static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

  QString midiSong() {
    const QString p = file(QStringLiteral("twinkle.kar"));
    EXPECT_TRUE(testing::writeBytes(p, testing::asString(karaokeMidi())));
    return p;
  }
  // An MP3 whose SYLT frame sings four syllables from 0.2 s.
  QString mp3Song(double seconds = 2.0) {
    // The syllable times are milliseconds: 200, 500, 800 and 1100, all within the default two
    // seconds.
    const std::string mp3 = testing::encodeMp3(dir.path(), seconds, sine(440));
    // The song builders use EXPECT because a fatal ASSERT can only stand in a function that
    // returns void.
    EXPECT_FALSE(mp3.empty()) << "lame failed";
    std::vector<std::pair<std::string, uint32_t>> syl;
    for (uint32_t i = 0; i < 4; ++i) syl.push_back({"la ", 200 + i * 300});
    const QString p = file(QStringLiteral("song.mp3"));
    EXPECT_TRUE(testing::writeBytes(p, testing::id3::syltTag(syl) + mp3));
    return p;
  }
  // Each call writes the same tone.wav, and packageSong passes through here as well. A test that
  // holds this path while it builds a package must ask both for the same length and pitch, or the
  // file changes under it.
  QString wavSong(double seconds, double hz = 440) {
    const QString p = file(QStringLiteral("tone.wav"));
    testing::writeWav(p, seconds, sine(hz));
    return p;
  }
  QByteArray wavBytes(double seconds, double hz = 440) {
    QFile f(wavSong(seconds, hz));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // One track and its LRC: two lines, at 0 s and 1 s.
  QString packageSong(double seconds = 2.0, double hz = 440) {
    const QString p = file(QStringLiteral("Song.KPX"));
    EXPECT_TRUE(
        testing::makePackage(p, {{"track.WAV", wavBytes(seconds, hz)},
                                 {"LIRICA.LRC", "[00:00]SING A SONG\r\n[00:01]OF SIXPENCE\r\n"}}));
    return p;
  }

  // Runs the event loop until `done` holds; false after the safety limit.
  static bool waitFor(const std::function<bool()>& done, int limitMs = 30000) {
    // The condition is tried before the loop starts, then every 5 ms, and once more for the return
    // value. It therefore has to stay true once it holds; a condition that is true only for a
    // moment could be seen by the poll and still be reported as false.
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.setSingleShot(true);
    limit.start(limitMs);
    if (!done()) loop.exec();
    return done();
  }
  // Lets what is queued be delivered: the events a song's end may still bring.
  static void settle() {
    // There is no condition here, only 200 ms of running events: the tests call it before checking
    // that something did not happen, such as a second end.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
  }

  QTemporaryDir dir;
};

// What the player said, in order.
struct Heard {
  // Create it before the first load, or the Loaded phase goes unrecorded. The lambdas have no
  // receiver object, so they run inside the emitting call, and a failure emitted by load() is in
  // the list when load() returns.
  explicit Heard(SongPlayer& p) {
    QObject::connect(&p, &SongPlayer::stateChanged,
                     [this](PlayerPhase ph) { phases.push_back(ph); });
    QObject::connect(&p, &SongPlayer::lyricStep, [this](int u) { steps.push_back(u); });
    QObject::connect(&p, &SongPlayer::ended, [this] { ++ends; });
    QObject::connect(&p, &SongPlayer::failed, [this](const QString& m) { failures << m; });
    QObject::connect(&p, &SongPlayer::position, [this](double s) { positions.push_back(s); });
  }

  std::vector<PlayerPhase> phases;
  std::vector<int> steps;
  std::vector<double> positions;
  int ends = 0;
  QStringList failures;
};

// One player takes all three songs without being rebuilt, so whatever a finished song leaves
// behind would show in the next one.
TEST_F(SongPlayerTest, PlaysAMidiSongAnAudioSongAndAPackageOneAfterAnother) {
  const struct {
    QString path;
    SongKind kind;
  } songs[] = {{midiSong(), SongKind::Midi},
               {mp3Song(), SongKind::Audio},
               {packageSong(), SongKind::Package}};
  PlayerSetup setup;
  setup.soundFont = kGmSoundFont;
  SongPlayer player(setup);
  Heard heard(player);
  bool first = true;
  for (const auto& song : songs) {
    SCOPED_TRACE(song.path.toStdString());
    // Cleared before load(), not after it, because the phases compared below include those that
    // load() itself reports. The failures are left to add up and are checked once after the loop.
    heard.phases.clear();
    heard.steps.clear();
    heard.positions.clear();
    heard.ends = 0;
    ASSERT_TRUE(player.load(bytes(song.path))) << heard.failures.join('\n').toStdString();
    EXPECT_EQ(player.kind(), song.kind);
    EXPECT_EQ(player.path(), bytes(song.path));
    const size_t units = player.lyrics().Units.size();
    // The package has the fewest units: its two LRC lines and the placeholder make three.
    EXPECT_GE(units, 3u) << "the song's lyrics were not read";
    EXPECT_GT(player.plannedSeconds(), 1.5);
    player.play();
    ASSERT_TRUE(waitFor([&] { return heard.ends > 0; })) << "the song never ended";
    // Gives a repeated end or a late phase change time to arrive before the exact comparisons
    // below.
    settle();

    std::vector<PlayerPhase> expected = {PlayerPhase::Loaded, PlayerPhase::Playing,
                                         PlayerPhase::Ended};
    // Loading over an ended song reports Idle before Loaded; a new player is already idle and
    // reports Loaded alone.
    if (!first) expected.insert(expected.begin(), PlayerPhase::Idle);
    EXPECT_EQ(heard.phases, expected);
    EXPECT_EQ(player.phase(), PlayerPhase::Ended);
    EXPECT_EQ(heard.ends, 1);
    EXPECT_EQ(player.stream(), 0u) << "the ended song's stream is still held";
    // Every unit once, in order, the placeholder first.
    std::vector<int> all(units);
    for (size_t i = 0; i < units; ++i) all[i] = int(i);
    EXPECT_EQ(heard.steps, all);
    ASSERT_FALSE(heard.positions.empty());
    EXPECT_TRUE(std::is_sorted(heard.positions.begin(), heard.positions.end()));
    EXPECT_GT(heard.positions.back(), 1.0);
    first = false;
  }
  EXPECT_TRUE(heard.failures.isEmpty()) << heard.failures.join('\n').toStdString();
}

// The tone lasts 3 s and the test stops it little more than half a second in, so an end heard here
// could not be the song's own.
TEST_F(SongPlayerTest, PauseHoldsThePlaceAndStopLetsTheStreamGo) {
  SongPlayer player;
  Heard heard(player);
  ASSERT_TRUE(player.load(bytes(wavSong(3.0))));
  player.play();
  ASSERT_TRUE(waitFor([&] { return player.positionSeconds() > 0.3; }));
  player.pause();
  settle();
  // Read only after the pause has settled, then compared exactly 200 ms later: a paused song may
  // not move at all.
  const double held = player.positionSeconds();
  settle();
  EXPECT_DOUBLE_EQ(player.positionSeconds(), held);
  player.play();
  ASSERT_TRUE(waitFor([&] { return player.positionSeconds() > held + 0.2; }));
  // The stream is given up but the song is kept: the phase returns to Loaded, not Idle, and the
  // play() below needs no new load().
  player.stop();
  EXPECT_EQ(player.stream(), 0u);
  settle();
  EXPECT_EQ(heard.ends, 0) << "a stopped song does not end";
  EXPECT_EQ(heard.phases,
            (std::vector{PlayerPhase::Loaded, PlayerPhase::Playing, PlayerPhase::Paused,
                         PlayerPhase::Playing, PlayerPhase::Loaded}));
  // Played again from the start.
  player.play();
  ASSERT_TRUE(waitFor([&] { return player.phase() == PlayerPhase::Playing; }));
  // The held place was beyond 0.3 s, so a song that resumed there instead of starting over would
  // fail this.
  EXPECT_LT(player.positionSeconds(), held);
}

TEST_F(SongPlayerTest, ABadFileSaysWhyAndLeavesThePlayerIdleAndUsable) {
  const QString notMidi = file(QStringLiteral("broken.mid"));
  const QString notAudio = file(QStringLiteral("broken.mp3"));
  const QString notPackage = file(QStringLiteral("broken.KPX"));
  for (const QString& p : {notMidi, notAudio, notPackage})
    ASSERT_TRUE(testing::writeBytes(p, std::string(4096, 'x')));
  const struct {
    QString path;
    const char* says;
  } cases[] = {{file(QStringLiteral("absent.mp3")), "No such file"},
               {notMidi, "not a MIDI file"},
               {notAudio, "not a playable audio file"},
               {notPackage, ""},
               {dir.path(), "folder"}};
  const QString good = wavSong(0.5);
  SongPlayer player;
  Heard heard(player);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    heard.failures.clear();
    // A good song goes in before each bad one, so the checks below show that a failed load also
    // drops the song and stream that were there before.
    ASSERT_TRUE(player.load(bytes(good)));
    EXPECT_FALSE(player.load(bytes(c.path)));
    // Fatal, because the next checks index the first message.
    ASSERT_EQ(heard.failures.size(), 1);
    EXPECT_TRUE(heard.failures[0].contains(QFileInfo(c.path).fileName()))
        << heard.failures[0].toStdString();
    EXPECT_TRUE(heard.failures[0].contains(QLatin1String(c.says), Qt::CaseInsensitive))
        << heard.failures[0].toStdString();
    EXPECT_EQ(player.phase(), PlayerPhase::Idle);
    EXPECT_FALSE(player.hasSong());
    EXPECT_EQ(player.stream(), 0u);
    player.play();  // nothing to play: nothing happens
    EXPECT_EQ(player.phase(), PlayerPhase::Idle);
  }
  // Still usable: the next good song plays to its end.
  heard.ends = 0;
  ASSERT_TRUE(player.load(bytes(good)));
  player.play();
  EXPECT_TRUE(waitFor([&] { return heard.ends == 1; }));
}

// ---- key, tempo and seek, on a player made for decoding -----------------------------

struct Pulled {
  double seconds = 0;
  double hz = 0;      // from the left channel's rising zero crossings
  double onset = -1;  // seconds to the first sound
};

// Decodes a stereo 44100 Hz stream to its end and measures it. Each cycle of a tone crosses zero
// upward once, so crossings divided by seconds give its pitch: about 880 crossings in 2 s are 440
// Hz.
Pulled pullAll(HSTREAM ch) {
  std::vector<float> buf(2 * 4096);
  int64_t frames = 0, rises = 0;
  float last = 0;
  double onset = -1;
  for (;;) {
    const DWORD got =
        BASS_ChannelGetData(ch, buf.data(), DWORD(buf.size() * sizeof(float)) | BASS_DATA_FLOAT);
    // BASS returns -1 both at the end and on an error, so a stream that breaks off shows up as a
    // short length.
    if (got == ~DWORD{0}) break;
    // The count comes back in bytes: a stereo float frame takes 8, so a full buffer of 32768 bytes
    // is 4096 frames.
    const size_t n = got / (2 * sizeof(float));
    for (size_t i = 0; i < n; ++i) {
      const float v = buf[2 * i];
      if (onset < 0 && std::fabs(v) > 1e-3f) onset = double(frames + int64_t(i)) / 44100;
      if (last < 0 && v >= 0) ++rises;
      // Kept from one buffer to the next, so a crossing on the boundary is counted too.
      last = v;
    }
    frames += int64_t(n);
  }
  const double s = double(frames) / 44100;
  return {s, s > 0 ? double(rises) / s : 0, onset};
}

// Compares each render with the neutral one of its kind. For the 2 s tone, 25 % faster gives 2 /
// 1.25 = 1.6 s at an unchanged 440 Hz, and a seek to 1.5 s leaves 0.5 s, a ratio of 0.25.
TEST_F(SongPlayerTest, KeyTempoAndSeekShapeWhatIsDecoded) {
  enum Kind { Wav, Package, Midi };
  const struct {
    const char* what;
    Kind kind;
    int key, tempo;
    double seekTo;       // < 0: no seek
    double lengthRatio;  // to the neutral render; MIDI songs: of the first note's start
    double pitchRatio;   // 0: not measured
  } cases[] = {
      {"audio neutral", Wav, 0, 0, -1, 1.0, 1.0},
      {"audio 25 % faster", Wav, 0, 25, -1, 1 / 1.25, 1.0},
      {"audio faster beyond the slider: its end", Wav, 0, 80, -1, 1 / 1.30, 1.0},
      {"audio an octave up: the slider's top", Wav, 12, 0, -1, 1.0, std::pow(2.0, 8 / 12.0)},
      {"audio five semitones up", Wav, 5, 0, -1, 1.0, std::pow(2.0, 5 / 12.0)},
      {"audio seek to 1 s", Wav, 0, 0, 1.0, 0.5, 1.0},
      {"package neutral", Package, 0, 0, -1, 1.0, 1.0},
      {"package 20 % slower, three down", Package, -3, -20, -1, 1 / 0.8, std::pow(2.0, -3 / 12.0)},
      {"package seek to 1.5 s", Package, 0, 0, 1.5, 0.25, 1.0},
      {"midi neutral", Midi, 0, 0, -1, 1.0, 0},
      {"midi half speed", Midi, 0, -50, -1, 2.0, 0},
      {"midi 50 % faster", Midi, 0, 50, -1, 2 / 3.0, 0},
  };
  const QString wav = wavSong(2.0, 440);
  const QString kpx = packageSong(2.0, 440);
  const QString mid = midiSong();
  // Filled by the first case of each kind, so the neutral row has to stay ahead of that kind's
  // other rows.
  std::map<Kind, Pulled> neutral;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerSetup setup;
    setup.use = StreamUse::Decode;
    setup.soundFont = kGmSoundFont;
    SongPlayer player(setup);
    Heard heard(player);
    // Set before load(), so the values must survive it and be held to the range of the song's
    // kind: a key of 12 reads back as 8 for audio, and a tempo of 80 acts as 30. A MIDI song takes
    // the full 50.
    player.setKey(c.key);
    player.setTempo(c.tempo);
    ASSERT_TRUE(player.load(bytes(c.kind == Wav       ? wav
                                  : c.kind == Package ? kpx
                                                      : mid)))
        << heard.failures.join('\n').toStdString();
    if (c.key == 12) {
      EXPECT_EQ(player.key(), 8);
    }
    // Taken before the seek and meant for the whole song, which is why the cases that seek are
    // left out of the comparison with the decoded length.
    const double planned = player.plannedSeconds();
    if (c.seekTo >= 0) {
      ASSERT_TRUE(player.seek(c.seekTo));
    }
    player.play();  // a decoding player never plays
    EXPECT_EQ(player.phase(), PlayerPhase::Loaded);
    const Pulled got = pullAll(player.stream());
    if (!neutral.count(c.kind)) neutral[c.kind] = got;
    const Pulled& base = neutral[c.kind];
    ASSERT_GT(base.seconds, 1.0);
    if (c.kind == Midi) {
      // The synthesizer's release rings on past the end at any tempo: the first note's
      // start (0.25 s in) shows the tempo.
      ASSERT_GT(base.onset, 0.2);
      // At half speed the first note moves from 0.25 s to 0.5 s and the planned length from 2 s to
      // 4 s.
      EXPECT_NEAR(got.onset / base.onset, c.lengthRatio, 0.03) << got.onset << " s";
      EXPECT_NEAR(planned, 2.0 * c.lengthRatio, 0.01);
    } else {
      EXPECT_NEAR(got.seconds / base.seconds, c.lengthRatio, 0.03)
          << got.seconds << " s against " << base.seconds << " s";
    }
    if (c.seekTo < 0 && c.kind != Midi) {
      EXPECT_NEAR(planned / got.seconds, 1.0, 0.03) << "planned " << planned;
    }
    if (c.pitchRatio > 0) {
      // Five semitones up is 440 * 2^(5/12), about 587 Hz; the tolerance of 0.02 allows about 9 Hz
      // either way.
      EXPECT_NEAR(got.hz / 440, c.pitchRatio, 0.02) << got.hz << " Hz";
    }
  }
}

}  // namespace
}  // namespace quorvel::song
