/*
 * Runs the application object through start-up, folder upkeep, song loading, configuration saves
 * and exit, then reads the outcome from the disk, the player state, the controls and the recorded
 * dialogs. What start-up must find is planted before app->start(), which follows make(). Answers
 * to boxes are queued before the click or close that raises the question. The records in dialogs
 * and ended grow within a test, so tests that run several rounds clear them or make up for what is
 * already there. Tests that depend on a mount, a file flag or an installed SoundFont skip when
 * they cannot have it.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include "appdata/take_rescue.h"
#include "core_fixture.h"
#include "odd_files.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "shell/song_loading.h"
#include "smf_writer.h"
#include "window/context/config_file.h"
#include "window/context/controls.h"
#include "window/context/meter_bitmap.h"
#include "window/playback/audio_transport.h"

using namespace quorvel;
using quorvel::testing::CoreFixture;
using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

// MakeDir makes these four. Only TKKK and TMPK are temporary: KillTemp and the end of the program
// empty them, while PLAY and SONGCUSTOM keep their contents.
const char* const kFolders[] = {"PLAY", "TKKK", "TMPK", "SONGCUSTOM"};

}  // namespace

class Startup : public CoreFixture {};

TEST_F(Startup, EachFatalConditionShowsItsMessageAndEndsBeforeTheWindowShows) {
  struct Case {
    const char* name;
    std::function<void(LibraryChecks&)> inject;
    const char* text;
    const char* title;
    bool beforeLoad;  // ended in the initialisation stage, before any folder is made
  } cases[] = {
      {"core missing", [](LibraryChecks& c) { c.coreUsable = false; }, "BASS.DLL does not exists",
       "BASS.DLL", true},
      {"effects missing", [](LibraryChecks& c) { c.fxUsable = false; },
       "BASS_FX.DLL does not exists!", "BASS_FX.DLL", true},
      {"core version 2.3", [](LibraryChecks& c) { c.coreVersion = 0x02030000; },
       "An incorrect version of BASS.DLL was loaded", "Quorvel Multitrack Recorder", false},
      {"effects version 2.5", [](LibraryChecks& c) { c.fxVersion = 0x02050000; },
       "An incorrect version of BASS_FX.DLL was loaded (2.4 is required)",
       "Quorvel Multitrack Recorder", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clearRecord();
    ended.clear();
    // The row before may have made the folders. They go first, so that TMPK at the end of this row
    // tells whether this very start got as far as making them.
    for (const char* f : kFolders) QDir(path(f)).removeRecursively();
    LibraryChecks checks = LibraryChecks::real();
    // The row spoils one value of the real checks. The version's high word holds major and minor
    // number, so 0x02030000 is 2.3 and 0x02050000 is 2.5; both are refused, the newer one too.
    c.inject(checks);
    make(checks);
    EXPECT_FALSE(app->start());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& m = dialogs.messages()[0];
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.buttons, MsgButtons::Ok);
    // A start that fails ends with code 1; leaving through the exit question ends with 0.
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_FALSE(app->window().isVisible());
    EXPECT_EQ(QFileInfo(path("TMPK")).isDir(), !c.beforeLoad);
  }
}

TEST_F(Startup, LeavesAnIdleCentredWindowWithStartValues) {
  touch("config.krn");
  {
    QFile f(path("config.krn"));
    // WriteOnly truncates, so the x that touch wrote is gone and the record below is the whole
    // file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The values sit at fixed places between the commas: field 2 gives ConfigByte 3, field 9 gives
    // ConfigFlag true and field 12 gives ConfigNumber -7. One comma more or less would shift them.
    f.write("\"OK\",3,,,,,,,#TRUE#,,,-7\r\n");
  }
  make();
  // A version's low word (the build number) does not matter.
  ASSERT_TRUE(app->start());
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(app->window().isVisible());

  for (const char* f : kFolders) EXPECT_TRUE(QFileInfo(path(f)).isDir()) << f;
  const PlayerState& s = state();
  EXPECT_EQ(s.ConfigByte, 3);
  EXPECT_TRUE(s.ConfigFlag);
  EXPECT_EQ(s.ConfigNumber, -7);
  EXPECT_EQ(s.MidiTempoFactor, 1.0f);
  EXPECT_EQ(s.RecStep, 200000);
  EXPECT_EQ(s.RecLength, 0);
  EXPECT_EQ(s.RecBuffer.load(), nullptr);
  EXPECT_FALSE(s.StreamEnded);
  EXPECT_FALSE(s.EqOn);
  EXPECT_EQ(s.NextUnit, 0);
  EXPECT_EQ(s.Lyrics.Units.size(), 1u);

  const AppContext& ctx = app->context();
  EXPECT_EQ(ctx.lyricsLook.DrawStyle, 1);
  EXPECT_EQ(ctx.lyricsLook.SungColor, QColor(255, 0, 0));
  EXPECT_EQ(ctx.lyricsLook.NextColor, QColor(255, 255, 255));
  EXPECT_EQ(ctx.spectrum.Width, 368);

  Controls& c = controls();
  EXPECT_EQ(c.Picture3->backgroundColor(), QColor(64, 64, 64));
  // The background colour and the painted image are separate things, so a pixel of the image is
  // read as well; both must be the same grey.
  EXPECT_EQ(c.Picture3->image().pixelColor(10, 10), QColor(64, 64, 64));
  for (QTimer* t : {c.Timer1, c.tmrSYLTmp3, c.tmrSpectrum, c.tmrPlaybackPosition, c.Timer3,
                    c.TmrStart, c.tmrMidiTest, c.TimTps, c.TmrDigit, c.Timer2})
    EXPECT_FALSE(t->isActive()) << qPrintable(t->objectName());
  EXPECT_FALSE(c.Check1[3]->isChecked());
  EXPECT_FALSE(c.Check1[3]->isEnabled());
  EXPECT_FALSE(c.Slider2[3]->isEnabled());
  EXPECT_FALSE(c.SldMidi->isEnabled());
  EXPECT_FALSE(c.cmdplaystop->isEnabled());
  EXPECT_FALSE(c.Picture2->isEnabled());
  EXPECT_FALSE(c.LblRem->isVisible());
  EXPECT_FALSE(c.Picture6->isVisible());

  const QRect screen = app->window().screen()->geometry();
  // frameGeometry includes the title bar and borders, so it is the whole frame that is centred.
  // The 4 pixels of tolerance also take up the rounding in QRect::center.
  const QRect frame = app->window().frameGeometry();
  EXPECT_NEAR(frame.center().x(), screen.center().x(), 4);
  EXPECT_NEAR(frame.center().y(), screen.center().y(), 4);
}

// Without any usable output device the program still starts, silently, on the
// layer's null device, so its clocks and streams run.
TEST_F(Startup, NoOutputDeviceFallsBackToTheNullDeviceSilently) {
  make();
  // Must be set between make() and start(), because start() is what opens the output.
  app->context().outputDevice = 9999;  // no such device
  ASSERT_TRUE(app->start());
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(ended.empty());
  // A stream can be made and played: the layer has a running device.
  const HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  // BASS returns handle 0 when no device has been initialised, so a non-zero handle shows that the
  // fallback really opened one. The null callback makes this a dummy stream that needs no data
  // source.
  EXPECT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  if (h) BASS_StreamFree(h);
  EXPECT_EQ(state().FloatFlag, BASS_SAMPLE_FLOAT);
}

TEST(RecordInputs, LastInputThatIsOnIsSelected) {
  // An input counts as on unless BASS_INPUT_OFF is set; the type in the top byte plays no part. In
  // the fourth row inputs 0 and 1 are on and 2 is off, so the last one on is 1. With no inputs, or
  // none on, the result is -1.
  struct Case {
    std::vector<DWORD> flags;
    int selected;
  } cases[] = {
      {{}, -1},
      {{BASS_INPUT_OFF, BASS_INPUT_OFF}, -1},
      {{0, BASS_INPUT_OFF}, 0},
      {{BASS_INPUT_ON, 0, BASS_INPUT_OFF | 0x01000000}, 1},
      {{0, 0, 0x02000000}, 2},
  };
  for (const auto& c : cases) {
    std::vector<RecordInput> in;
    for (DWORD f : c.flags) in.push_back({QStringLiteral("x"), f});
    EXPECT_EQ(selectedRecordInput(in), c.selected) << c.flags.size();
  }
}

TEST(RecordInputs, LibraryTextStopsAtZeroAndKeepsEightBitNames) {
  EXPECT_EQ(libraryText(nullptr), QString());
  EXPECT_EQ(libraryText(""), QString());
  EXPECT_EQ(libraryText("Mic\0junk"), QString("Mic"));
  // A lone 0xE9 is not valid UTF-8, so the name is read as cp1252 and gives é. The bytes C3 BC in
  // the next check are valid UTF-8 and give one ü, not two cp1252 characters.
  EXPECT_EQ(libraryText("Line \xe9"), QString::fromUtf8("Line \xc3\xa9"));  // cp1252 byte
  EXPECT_EQ(libraryText("B\xc3\xbcro"), QString::fromUtf8("B\xc3\xbcro"));  // UTF-8 name
}

TEST(SpectrumBitmapTest, DescriptionAndPalette) {
  const SpectrumBitmap b = makeSpectrumBitmap();
  EXPECT_EQ(b.HeaderSize, 40);
  EXPECT_EQ(b.Width, 368);
  EXPECT_EQ(b.Height, 140);
  EXPECT_EQ(b.Planes, 1);
  EXPECT_EQ(b.BitCount, 8);
  EXPECT_EQ(b.ColoursUsed, 256);
  // The rows sit at the ends of the palette's runs. From 1 to 127 red is 2n and green 256-2n, so
  // entry 64 is 128, 128. After that come four runs of 32 entries in steps of 8: blue rises (159
  // is 31*8 = 248), red rises under full blue, green rises while blue falls under full red, and
  // blue rises under full red and green.
  struct Case {
    int entry, r, g, b;
  } cases[] = {
      {0, 0, 0, 0},       {1, 2, 254, 0},     {64, 128, 128, 0},  {127, 254, 2, 0},
      {128, 0, 0, 0},     {159, 0, 0, 248},   {160, 0, 0, 255},   {191, 248, 0, 255},
      {192, 255, 0, 248}, {223, 255, 248, 0}, {224, 255, 255, 0}, {255, 255, 255, 248},
  };
  for (const auto& c : cases) {
    const PaletteEntry& p = b.Palette[c.entry];
    EXPECT_EQ((std::array<int, 3>{p.Red, p.Green, p.Blue}), (std::array<int, 3>{c.r, c.g, c.b}))
        << "entry " << c.entry;
  }
}

class Folders : public CoreFixture {};

TEST_F(Folders, MakeDirCreatesWhatIsMissingAndKeepsWhatExists) {
  make();
  life().MakeDir();
  for (const char* f : kFolders) ASSERT_TRUE(QFileInfo(path(f)).isDir()) << f;
  touch("TMPK/keep.txt");
  touch("SONGCUSTOM/a.mid.txt");

  // Second start: nothing is re-created, contents stay.
  life().MakeDir();
  EXPECT_TRUE(QFile::exists(path("TMPK/keep.txt")));
  EXPECT_TRUE(QFile::exists(path("SONGCUSTOM/a.mid.txt")));

  // TMPK alone removed: made again. A folder under another case is the same folder.
  ASSERT_TRUE(QDir(path("TMPK")).removeRecursively());
  ASSERT_TRUE(QDir(path("SONGCUSTOM")).removeRecursively());
  ASSERT_TRUE(QDir(dir.path()).mkdir("SongCustom"));
  life().MakeDir();
  EXPECT_TRUE(QFileInfo(path("TMPK")).isDir());
  // On a file system that tells case apart, SONGCUSTOM would be a second folder beside SongCustom.
  // Its absence shows that MakeDir compared the names without case before making anything.
  EXPECT_FALSE(QFileInfo(path("SONGCUSTOM")).exists());
  EXPECT_TRUE(QFileInfo(path("SongCustom")).isDir());
}

TEST_F(Folders, MakeDirGoesOnPastAFolderThatCannotBeMade) {
  make();
  // The name is taken, so making the folder fails. MakeDir must leave the file alone and still
  // make the other three.
  touch("TKKK");  // a file where the folder should be
  life().MakeDir();
  EXPECT_TRUE(QFileInfo(path("TKKK")).isFile());
  for (const char* f : {"PLAY", "TMPK", "SONGCUSTOM"}) EXPECT_TRUE(QFileInfo(path(f)).isDir()) << f;
}

TEST_F(Folders, KillTempEmptiesTemporaryFilesAndFoldersOnly) {
  make();
  life().MakeDir();
  for (const char* f :
       {"LiveTrack.wav", "BACKINGTRACK.WAV", "syncro.lrc", "song.kar", "config.krn",
        "TKKK/vocaltrack.wav", "TKKK/.hidden", "TMPK/ZZZZ.MP3", "TMPK/LIRICA.LRC",
        "TMPK/sub/deep.txt", "SONGCUSTOM/a.mid.txt", "PLAY/x", "outside/target.wav"})
    touch(f);
  ASSERT_TRUE(QFile::link(path("outside/target.wav"), path("TMPK/link.wav")));

  life().KillTemp();
  for (const char* gone : {"LiveTrack.wav", "BACKINGTRACK.WAV", "syncro.lrc", "TKKK/vocaltrack.wav",
                           "TKKK/.hidden", "TMPK/ZZZZ.MP3", "TMPK/LIRICA.LRC"})
    EXPECT_FALSE(QFileInfo::exists(path(gone))) << gone;
  // isSymLink looks at the link itself. QFileInfo::exists would follow it and answer for the
  // target, which has to survive.
  EXPECT_FALSE(QFileInfo(path("TMPK/link.wav")).isSymLink());
  for (const char* kept : {"song.kar", "config.krn", "TMPK/sub/deep.txt", "SONGCUSTOM/a.mid.txt",
                           "PLAY/x", "outside/target.wav"})
    EXPECT_TRUE(QFileInfo::exists(path(kept))) << kept;
  for (const char* f : kFolders) EXPECT_TRUE(QFileInfo(path(f)).isDir()) << f;

  // Nothing to delete is no fault.
  life().KillTemp();
  // Now the folder itself is missing, not just empty, and KillTemp has to get past that as well.
  QDir(path("TKKK")).removeRecursively();
  life().KillTemp();
}

// At the end of the program TKKK and TMPK lose their sub-folders too, and a link in them
// goes as a link: what it points to is never emptied.
TEST_F(Folders, TheEndEmptiesTheWorkFoldersWithTheirSubFoldersAndFollowsNoLink) {
  for (const bool byMenu : {true, false}) {
    SCOPED_TRACE(byMenu ? "Exit" : "closing the window");
    make();
    ASSERT_TRUE(app->start());
    for (const char* f : {"TMPK/a.mp3", "TMPK/MP3G/song.cdg", "TMPK/sub/deep/er/x.txt",
                          "TKKK/sub/y.wav", "outside/kept.txt"})
      touch(f);
    // This link lies inside a real sub-folder, so the emptying has to test entries for links at
    // every depth, not just at the top of TMPK.
    ASSERT_TRUE(QFile::link(path("outside"), path("TMPK/sub/folderlink")));
    ASSERT_TRUE(QFile::link(path("outside/kept.txt"), path("TKKK/filelink")));
    // The question is asked while trigger() or close() is still running, so the answer has to be
    // waiting beforehand.
    dialogs.answer(MsgAnswer::Yes);
    if (byMenu)
      controls().MnuExit->trigger();
    else
      app->window().close();
    EXPECT_EQ(ended, std::vector<int>{0});
    ended.clear();
    for (const char* f : {"TMPK", "TKKK"}) {
      EXPECT_TRUE(QFileInfo(path(f)).isDir()) << f;
      // The default filter passes over hidden entries, and Qt lists dangling links only with
      // QDir::System. Without these flags such leftovers would count as empty.
      EXPECT_TRUE(QDir(path(f)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                        QDir::System))
          << f;
    }
    EXPECT_TRUE(QFile::exists(path("outside/kept.txt")));
  }
}

// A take that cannot be moved out of the way (TAKES cannot be made) is not emptied away by
// a load: it stays in TKKK, its mix beside the program, and the box says so.
TEST_F(Folders, KillTempLeavesATakeThatCouldNotBeRescued) {
  make();
  life().MakeDir();
  touch("TKKK/vocaltrack.wav");
  touch("LiveTrack.wav");
  touch("TMPK/x.mp3");
  touch("TAKES");  // a file where the folder goes
  // The mark is what makes these files an unsaved take of /s/a.kar. Without it KillTemp deletes
  // vocaltrack.wav and LiveTrack.wav like other temporary files.
  ASSERT_TRUE(markUnsaved(path("TKKK"), "/s/a.kar"));
  life().KillTemp();
  EXPECT_TRUE(QFile::exists(path("TKKK/vocaltrack.wav")));
  EXPECT_TRUE(QFile::exists(path("LiveTrack.wav")));
  EXPECT_FALSE(QFile::exists(path("TMPK/x.mp3"))) << "the rest is emptied as always";
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(dialogs.messages()[0].text.contains("TAKES"))
      << dialogs.messages()[0].text.toStdString();
}

class Procedures : public CoreFixture {};

TEST_F(Procedures, ZeroVariablesResetsTimelineMixerAndMelodyControls) {
  make();
  PlayerState& s = state();
  // Values are moved off their start values first; otherwise the checks below would pass even if
  // ZeroVariables did nothing.
  s.NextUnit = 12;
  s.Lyrics.Units.resize(5);
  s.Lyrics.Lines = QStringList{"", "A", "B"};
  s.Lyrics.Ready = true;
  s.SlotVolume.fill(27);
  Controls& c = controls();
  c.Slider2[3]->setEnabled(true);
  c.Slider2[3]->setValue(90);
  c.SldMidi->setEnabled(true);
  c.SldMidi->setValue(60);
  c.Check1[3]->setChecked(true);

  life().ZeroVariables();
  EXPECT_EQ(s.NextUnit, 0);
  // A reset timeline holds one blank unit and one blank line, not empty containers. Code that
  // looks at the first element relies on this, and start-up leaves the same single unit.
  EXPECT_EQ(s.Lyrics.Units.size(), 1u);
  EXPECT_EQ(s.Lyrics.Lines, QStringList{QString()});
  EXPECT_FALSE(s.Lyrics.Ready);
  for (int16_t v : s.SlotVolume) EXPECT_EQ(v, 0);
  EXPECT_FALSE(c.Slider2[3]->isEnabled());
  EXPECT_EQ(c.SldMidi->value(), 0);
  EXPECT_FALSE(c.SldMidi->isEnabled());
  EXPECT_FALSE(c.Check1[3]->isChecked());
}

TEST_F(Procedures, ErrorBoxCarriesTheLibraryErrorCode) {
  make();
  BASS_ChannelPlay(0xDEADBEEF, 0);  // no such channel
  // BASS keeps only the error of the latest call on a thread, so the code is read at once. Reading
  // it does not clear it, and Error_ finds the same code when it builds its text.
  const int code = BASS_ErrorGetCode();
  ASSERT_NE(code, BASS_OK);
  life().Error_("Can't play the file");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  const auto& m = dialogs.messages()[0];
  // The text stops right after the BASS_FX label: no number follows it, only the BASS code is
  // filled in.
  EXPECT_EQ(m.text,
            QStringLiteral("Can't play the file\r\n\r\nBASS Error Code: %1\r\nBASS_FX Error Code: ")
                .arg(code));
  EXPECT_EQ(m.title, "Error");
  EXPECT_EQ(m.icon, MsgIcon::Exclamation);
  EXPECT_EQ(m.buttons, MsgButtons::Ok);
}

// The three calls build on each other, so their order matters. dismenu turns off the menus but
// leaves CmdCarica, dmenu then turns off CmdCarica and mnew, and enamenu brings back everything
// checked here except mnew.
TEST_F(Procedures, MenuStates) {
  make();
  Controls& c = controls();
  life().dismenu();
  EXPECT_FALSE(c.MnuFile->isEnabled());
  EXPECT_FALSE(c.mnutil->isEnabled());
  EXPECT_FALSE(c.cvmenu->isEnabled());
  EXPECT_TRUE(c.CmdCarica->isEnabled());
  life().dmenu();
  EXPECT_FALSE(c.CmdCarica->isEnabled());
  EXPECT_FALSE(c.mnew->isEnabled());
  // Turned off by hand, so that the check below shows enamenu turning it on rather than finding it
  // on already.
  c.wavp3->setEnabled(false);
  life().enamenu();
  for (QMenu* m : {c.MnuFile, c.mnutil, c.cvmenu}) EXPECT_TRUE(m->isEnabled());
  EXPECT_TRUE(c.wavp3->isEnabled());
  EXPECT_TRUE(c.CmdCarica->isEnabled());
  EXPECT_FALSE(c.mnew->isEnabled());  // left as dmenu set it
}

TEST_F(Procedures, SKeyStopsThroughTheStopButtonOfTheSongsKind) {
  make();
  ASSERT_TRUE(app->start());
  std::vector<QString> calls;
  // Transports that only note which stop button was pressed.
  struct NotingTransport final : SongTransport {
    // The list is held by reference, so both transports write into the same one and a row can see
    // that exactly one of them was called. calls must therefore be declared before them.
    NotingTransport(std::vector<QString>& c, const char* n) : calls(c), name(n) {}
    void prepareSong() override {}
    void playSong() override {}
    void stopSong() override { calls.push_back(name); }
    void endSong() override {}
    std::vector<QString>& calls;
    const char* name;
  } audio(calls, "CmdStw"), midi(calls, "Cmd_Stop");
  Subsystems& plugged = app->context().subsystems;
  plugged.plugAudio(&audio);
  plugged.plugMidi(&midi);
  // The extension picks the button without regard to case: mid, midi and kar go to the MIDI
  // transport, wav, mp3, kpx and txt to the audio one. An ogg, an empty path or another key does
  // nothing. Shift and Ctrl make no difference.
  struct Case {
    const char* song;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* handler;  // nullptr: nothing
  } cases[] = {
      {"", Qt::Key_S, Qt::NoModifier, nullptr},
      {"/s/a.wav", Qt::Key_S, Qt::NoModifier, "CmdStw"},
      {"/s/a.MP3", Qt::Key_S, Qt::ShiftModifier, "CmdStw"},
      {"/s/a.kpx", Qt::Key_S, Qt::NoModifier, "CmdStw"},
      {"/s/a.txt", Qt::Key_S, Qt::NoModifier, "CmdStw"},
      {"/s/a.mid", Qt::Key_S, Qt::ControlModifier, "Cmd_Stop"},
      {"/s/a.KAR", Qt::Key_S, Qt::NoModifier, "Cmd_Stop"},
      {"/s/a.midi", Qt::Key_S, Qt::NoModifier, "Cmd_Stop"},
      {"/s/a.ogg", Qt::Key_S, Qt::NoModifier, nullptr},
      {"/s/a.mid", Qt::Key_A, Qt::NoModifier, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.song);
    calls.clear();
    state().SongPath = c.song;
    // Sent to a control: the window sees the key first.
    QTest::keyClick(controls().Sldvol, c.key, c.mods);
    if (c.handler)
      EXPECT_EQ(calls, std::vector<QString>{c.handler});
    else
      EXPECT_TRUE(calls.empty());
  }
  // The noting transports are locals and die with this function, while the application lives on in
  // the fixture. The real ones go back so that its teardown does not call through dead pointers.
  plugged.plugAudio(&app->audio().transport);
  plugged.plugMidi(&app->karaoke().transport);
}

class Shutdown : public CoreFixture {};

TEST_F(Shutdown, ByMenuAndByClosingWithYesAndNo) {
  struct Case {
    bool byMenu;
    MsgAnswer answer;
    const char* title;
  } cases[] = {
      {true, MsgAnswer::No, "Quorvel Multitrack Recorder"},
      {true, MsgAnswer::Yes, "Quorvel Multitrack Recorder"},
      {false, MsgAnswer::No, "Quorvel Soft Synth"},
      {false, MsgAnswer::Yes, "Quorvel Soft Synth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.byMenu ? "menu " : "close ") +
                 (c.answer == MsgAnswer::Yes ? "yes" : "no"));
    dialogs.clearRecord();
    ended.clear();
    make();
    ASSERT_TRUE(app->start());
    touch("TKKK/vocaltrack.wav");
    touch("LiveTrack.wav");
    // A buffer and a running timer are set up so that the checks can tell whether the ending
    // released the one and stopped the other.
    state().RecBuffer = static_cast<uint8_t*>(std::malloc(64));
    state().RecLength = 64;
    controls().Timer1->start();
    // Keeps what NotedEnding does with ended, and also notes whether the other windows were told
    // to close.
    struct NotedClose final : NotedEnding {
      using NotedEnding::NotedEnding;
      void closeOtherWindows() override { closed = true; }
      bool closed = false;
    } closing(app->context(), ended);
    app->context().plugEnding(&closing);
    const bool& otherClosed = closing.closed;
    // pause keeps its record across rounds, unlike dialogs, which is cleared above. Only the waits
    // added after this count belong to the present round.
    const auto waitsBefore = pause.waits().size();

    dialogs.answer(c.answer);
    if (c.byMenu)
      controls().MnuExit->trigger();
    else
      EXPECT_FALSE(app->window().close());  // closing is always cancelled; the answer ends

    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& m = dialogs.messages()[0];
    EXPECT_EQ(m.text, "Exit ?");
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.icon, MsgIcon::Information);
    EXPECT_EQ(m.buttons, MsgButtons::YesNo);
    // Holds for Yes as well: the ending plugged in here only notes the exit code, so the process
    // and its window go on.
    EXPECT_TRUE(app->window().isVisible());

    const bool yes = c.answer == MsgAnswer::Yes;
    EXPECT_EQ(ended, yes ? std::vector<int>{0} : std::vector<int>{});
    // closing is local to this round, so the fixture's own ending is put back before it goes.
    // otherClosed refers to a field of closing and may be read until the end of the round.
    app->context().plugEnding(ending.get());
    EXPECT_EQ(otherClosed, yes);
    EXPECT_EQ(state().RecBuffer.load() == nullptr, yes);
    // Both ways of ending empty the temporary files; closing the window then waits 2 s.
    const bool closedYes = yes && !c.byMenu;
    EXPECT_EQ(!QFile::exists(path("TKKK/vocaltrack.wav")), yes);
    EXPECT_EQ(!QFile::exists(path("LiveTrack.wav")), yes);
    std::vector<int> waits(pause.waits().begin() + waitsBefore, pause.waits().end());
    EXPECT_EQ(waits, closedYes ? std::vector<int>{2000} : std::vector<int>{});
    // Timer1 is stopped in one row of the four, Exit answered with Yes. Closing with Yes leaves it
    // running, as does either way with No.
    EXPECT_EQ(controls().Timer1->isActive(), !(yes && c.byMenu));
    // After a No the buffer and the timer are still there; both are cleared before the next make()
    // replaces the application.
    state().releaseRecBuffer();
    controls().Timer1->stop();
  }
}

class Config : public CoreFixture {};

TEST_F(Config, SaveConfigurationWritesTheRecordAndSaysDone) {
  make();
  ASSERT_TRUE(app->start());
  controls().SaveC->trigger();
  QFile f(path("config.krn"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // With no config.krn planted, the record holds the start values 0, FALSE and 0 in fields 2, 9
  // and 12. Text is quoted, the flag stands between hash signs and the line ends in CR LF.
  EXPECT_EQ(f.readAll(), QByteArray("\"OK\",0,,,,,,,#FALSE#,,,0\r\n"));
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, "Done!");
  EXPECT_EQ(dialogs.messages()[0].title, "Quorvel Multitrack Recorder");
  EXPECT_EQ(dialogs.messages()[0].icon, MsgIcon::Question);
}

// "Done!" is never shown for a record that is not on disk: a box says why instead, and
// whatever was at config.krn stays as it was.
TEST_F(Config, FailedSaveSaysWhyAndKeepsWhatWasThere) {
  struct Case {
    const char* what;
    // An ASSERT that fails in here leaves only the lambda. The failure is recorded, but the test
    // carries on.
    std::function<void(const QString&)> block;
    const char* why;
  } cases[] = {
      {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, "folder"},
      {"a FIFO", [](const QString& p) { ASSERT_TRUE(quorvel::testing::makeFifo(p)); }, "FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.clearRecord();
    make();
    ASSERT_TRUE(app->start());
    // The path is cleared and blocked only after start(), so that the save meets the obstacle and
    // start-up does not. Two calls are needed because QFile::remove does not take a folder.
    QFile::remove(path("config.krn"));
    QDir(path("config.krn")).removeRecursively();
    c.block(path("config.krn"));
    state().ConfigByte = 8;
    controls().SaveC->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& m = dialogs.messages()[0];
    EXPECT_NE(m.text, "Done!");
    EXPECT_TRUE(m.text.contains(c.why)) << qPrintable(m.text);
    EXPECT_TRUE(m.text.contains("config.krn is unchanged")) << qPrintable(m.text);
    EXPECT_EQ(m.title, "Quorvel Multitrack Recorder");
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    // The failed save does not undo the setting in memory, so it can be saved again once the
    // obstacle is gone.
    EXPECT_EQ(state().ConfigByte, 8);
    QFileInfo left(path("config.krn"));
    // Neither a folder nor a FIFO is a regular file. A true here would mean the save had put its
    // record in the obstacle's place.
    EXPECT_FALSE(left.isFile());
    QFile::remove(path("config.krn"));
    QDir(path("config.krn")).removeRecursively();
  }
}

// A full disk: the save fails, the box says so, and the old record is still there whole.
TEST_F(Config, SaveOnAFullDiskKeepsTheOldFile) {
  const QString mnt = path("full");
  ASSERT_TRUE(QDir().mkdir(mnt));
  // Mounting takes privileges that a normal user lacks, hence the skip. A small file system of its
  // own can be filled without touching the real disk.
  if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  // Runs on every way out, a failed ASSERT included. MNT_DETACH takes the mount away even while a
  // file on it is open, so the fixture's folder can be removed afterwards.
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mnt)};
  const QByteArray old = "\"OK\",3,,,,,,,#TRUE#,,,-7\r\n";
  ASSERT_TRUE(quorvel::testing::writeRaw(mnt + "/config.krn", old.toStdString()));

  AppFolder f;
  f.path = f.installDir = mnt;
  make(f);
  ASSERT_TRUE(app->start());
  {
    // The scope closes the filler before the save. Each round adds 4096 bytes until the 64k are
    // used up. flush() is needed because write() alone only fills QFile's buffer and would not
    // notice the full disk.
    QFile filler(mnt + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  state().ConfigByte = 200;
  controls().SaveC->trigger();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.messages()[0].text.contains("No space left on device"))
      << qPrintable(dialogs.messages()[0].text);
  QFile kept(mnt + "/config.krn");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), old);
  // The two are config.krn and the filler.
  EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "a temporary file was left";
  // unmount goes off when this function returns, before the fixture's own teardown. The
  // application working in that folder has to be gone by then.
  app.reset();
}

// config.krn that is no short regular file counts as missing: start-up goes on at once
// with the defaults, and nothing waits on a FIFO.
TEST_F(Config, ConfigThatIsNoShortRegularFileGivesTheDefaults) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> plant;
  } cases[] = {
      {"a FIFO", [](const QString& p) { ASSERT_TRUE(quorvel::testing::makeFifo(p)); }},
      {"a link to /dev/zero",
       [](const QString& p) { ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", p)); }},
      {"a link to a FIFO",
       [this](const QString& p) {
         ASSERT_TRUE(quorvel::testing::makeFifo(path("elsewhere")));
         ASSERT_TRUE(quorvel::testing::makeLink(path("elsewhere"), p));
       }},
      {"too large",
       [](const QString& p) {
         // One byte over the limit, but beginning with a good record: if the file were read after
         // all, ConfigByte would be 3 and the check for 0 would fail.
         ASSERT_TRUE(quorvel::testing::writeSparse(p, kMaxConfigBytes + 1,
                                                   "\"OK\",3,,,,,,,#TRUE#,,,-7\r\n"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.clearRecord();
    // Removes the entry itself. For a link that is the link, never /dev/zero or the FIFO behind
    // it.
    QFile::remove(path("config.krn"));
    QFile::remove(path("elsewhere"));
    c.plant(path("config.krn"));
    make();
    // The FIFO is at elsewhere only in the row with a link to it, since that name is removed at
    // the top of each round. exists() asks for the entry's status without opening it, so this line
    // cannot block.
    const QString fifo =
        QFileInfo(path("elsewhere")).exists() ? path("elsewhere") : path("config.krn");
    quorvel::testing::FifoGuard guard(fifo);
    ASSERT_TRUE(app->start());
    EXPECT_FALSE(guard.fired()) << "start-up waited on the FIFO";
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(state().ConfigByte, 0);
    EXPECT_FALSE(state().ConfigFlag);
    EXPECT_EQ(state().ConfigNumber, 0);
  }
}

// A short MIDI song in the application folder, for what waits for the first MIDI song.
QString plantMidiSong(const QString& file) {
  quorvel::testing::Track t;
  // 500000 microseconds a quarter note is 120 beats a minute. With 480 ticks to the quarter, note
  // 60 sounds from tick 0 to 480, that is for half a second.
  t.tempo(0, 500000);
  t.ev(0, {0x90, 60, 90});
  t.ev(480, {0x80, 60, 0});
  t.end();
  const std::vector<uint8_t> bytes = quorvel::testing::smfFile(0, 480, {t});
  QFile out(file);
  // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
  // one. out closes on return, so the song is complete on disk before the caller loads it.
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  return out.fileName();
}

TEST_F(Startup, SoundFontFoundWithoutRegardToCaseAtHalfVolumeAtTheFirstMidiSong) {
  const QString gm = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
  if (!QFileInfo::exists(gm)) GTEST_SKIP() << "no GM SoundFont installed at " << qPrintable(gm);
  ASSERT_TRUE(QFile::link(gm, path("CHORIUM.sf2")));
  make();
  ASSERT_TRUE(app->start());
  EXPECT_EQ(state().SoundFont, 0u) << "start-up does not wait for the SoundFont";
  app->karaoke().loading.loadFile(plantMidiSong(path("tune.mid")));
  ASSERT_NE(state().SoundFont, 0u) << "error " << BASS_ErrorGetCode();
  // The path keeps the spelling found on disk and names the link, not the file it leads to.
  EXPECT_EQ(state().SoundFontPath, path("CHORIUM.sf2"));
  EXPECT_FLOAT_EQ(BASS_MIDI_FontGetVolume(state().SoundFont), 0.5f);
}

TEST_F(Startup, MissingSoundFontIsSilent) {
  // None in the application folder, beside the program or in the system's folder.
  QTemporaryDir noFonts;
  // An empty folder takes the place of the system's, so that an installed font cannot be found.
  // The guard unsets the variable on every way out; otherwise later tests in this process would
  // find no font either.
  qputenv("QUORVEL_SOUNDFONT_DIR", noFonts.path().toUtf8());
  const auto restore = qScopeGuard([] { qunsetenv("QUORVEL_SOUNDFONT_DIR"); });
  make();
  ASSERT_TRUE(app->start());
  app->karaoke().loading.loadFile(plantMidiSong(path("tune.mid")));
  EXPECT_EQ(state().SoundFont, 0u);
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(ended.empty());
}

TEST_F(Startup, InputListHoldsTheLayersInputsWithTheRuleSelection) {
  make();
  ASSERT_TRUE(app->start());
  std::vector<RecordInput> inputs;
  // BASS returns a null name past the last input, which ends the loop. The list is built here from
  // the library itself, so the test holds on machines with different inputs or none.
  for (int i = 0; const char* n = BASS_RecordGetInputName(i); ++i)
    inputs.push_back({libraryText(n), BASS_RecordGetInput(i, nullptr)});
  QComboBox* list = controls().cmbInput;
  ASSERT_EQ(list->count(), static_cast<int>(inputs.size()));
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->itemText(i), inputs[i].name);
  EXPECT_EQ(state().RecInputIndex, selectedRecordInput(inputs));
  // -1 means no selection both to QComboBox and to selectedRecordInput, so the two agree even when
  // no input is on.
  EXPECT_EQ(list->currentIndex(), state().RecInputIndex);
}

TEST_F(Procedures, PerPausaOpensTheOutputAgainAfterItWasFreed) {
  make();
  ASSERT_TRUE(app->start());
  // Closes the output device and frees its streams, so the stream made further down can exist only
  // if PerPausa opened the device again.
  BASS_Free();
  EXPECT_TRUE(life().PerPausa());
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(ended.empty());
  const HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  EXPECT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  if (h) BASS_StreamFree(h);
}

namespace {

// Handed to the capture callback, which BASS runs on a thread of its own. blocks is atomic because
// the test reads it meanwhile.
struct CaptureProbe {
  PlayerState* state = nullptr;
  std::atomic<int> blocks{0};
};

// Writes into RecBuffer the way the voice capture does.
BOOL captureIntoBuffer(HRECORD, const void* buffer, DWORD length, void* user) {
  auto* probe = static_cast<CaptureProbe*>(user);
  // The pointer is loaded afresh for every block and tested, since the exit sets it to null. At
  // most 64 bytes are copied, the size the test allocates, however long the block is.
  if (uint8_t* b = probe->state->RecBuffer.load())
    std::memcpy(b, buffer, std::min<DWORD>(length, 64));
  ++probe->blocks;
  // Any non-zero value tells BASS to go on recording; 0 would end the capture from here and leave
  // the exit nothing to stop.
  return 1;
}

}  // namespace

// A recording still running at exit: the capture stops and its buffer is released.
TEST_F(Shutdown, ExitStopsARunningCaptureAndReleasesItsBuffer) {
  make();
  ASSERT_TRUE(app->start());
  CaptureProbe probe;
  probe.state = &state();
  state().RecBuffer = static_cast<uint8_t*>(std::malloc(64));
  const HRECORD rec = BASS_RecordStart(44100, 2, 0, &captureIntoBuffer, &probe);
  ASSERT_NE(rec, 0u) << "error " << BASS_ErrorGetCode();
  // Waits up to 200 * 10 ms = 2 s and stops early at the third block, so the exit meets a capture
  // that is really writing into the buffer.
  for (int i = 0; i < 200 && probe.blocks < 3; ++i) QThread::msleep(10);
  ASSERT_GE(probe.blocks, 3) << "the capture delivered no blocks";

  dialogs.answer(MsgAnswer::Yes);
  controls().MnuExit->trigger();
  EXPECT_EQ(state().RecBuffer.load(), nullptr);
  // Read after the exit has returned. If the capture were still running, the count would move on
  // during the sleep, and the callback could be using memory already released.
  const int after = probe.blocks;
  QThread::msleep(100);
  EXPECT_EQ(probe.blocks, after) << "blocks kept coming after exit";
}

// A temporary file that cannot be deleted is reported on stderr and the rest goes on.
TEST_F(Folders, KillTempGoesOnPastAFileThatCannotBeDeleted) {
  make();
  life().MakeDir();
  touch("TKKK/a_locked.wav");
  touch("TKKK/b.wav");
  touch("TMPK/c.mp3");
  const QString locked = path("TKKK/a_locked.wav");
  // The immutable flag stops even root from deleting the file, which plain permissions would not.
  // Setting it needs privileges and a file system that supports it, hence the skip.
  if (QProcess::execute("chattr", {"+i", locked}) != 0)
    GTEST_SKIP() << "chattr +i is not available here";
  ::testing::internal::CaptureStderr();
  life().KillTemp();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Taken off before the checks, so that the fixture can remove its folder whatever they find.
  QProcess::execute("chattr", {"-i", locked});
  EXPECT_TRUE(QFile::exists(locked));
  EXPECT_FALSE(QFile::exists(path("TKKK/b.wav")));
  EXPECT_FALSE(QFile::exists(path("TMPK/c.mp3")));
  EXPECT_NE(err.find("a_locked.wav"), std::string::npos) << err;
}

namespace {

QString linkTarget(const QString& link) {
  char buf[4096];
  // readlink gives the link's stored text and adds no closing zero, so the length comes from n. A
  // path that is no link gives -1 and an empty string.
  const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
  return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, int(n)));
}

// lstat does not follow a link, so a link to a folder gives false here, where QFileInfo::isDir
// would say true.
bool isRealFolder(const QString& p) {
  struct stat st {};
  return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A TKKK or TMPK that is a link is neither followed nor emptied at start-up, at a load
// (which empties the temporary folders first) or at exit; a real folder beside it is used
// and emptied instead, and the start-up says so once.
TEST_F(Folders, ALinkedTemporaryFolderIsNeverFollowedAtStartLoadOrExit) {
  enum class Plant { ToFolder, ToFile, Dangling, StandInTakenToo, AfterStart };
  struct Case {
    const char* what;
    const char* name;
    Plant plant;
  } cases[] = {
      {"TKKK to a folder", "TKKK", Plant::ToFolder},
      {"TKKK to a file", "TKKK", Plant::ToFile},
      {"TKKK dangling", "TKKK", Plant::Dangling},
      {"TMPK to a folder", "TMPK", Plant::ToFolder},
      {"TMPK to a file", "TMPK", Plant::ToFile},
      {"TMPK dangling", "TMPK", Plant::Dangling},
      {"TMPK and TMPK.quorvel both links", "TMPK", Plant::StandInTakenToo},
      {"TKKK made a link after start-up", "TKKK", Plant::AfterStart},
  };
  // What must survive. Two of the files lie directly in the folder the links lead to, one of them
  // hidden, because following a link would empty it of hidden files too.
  const QStringList precious = {"outside/keep/take1.wav", "outside/keep/.hidden",
                                "outside/song.txt"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString app_ = path(QStringLiteral("app-%1").arg(int(&c - cases)));
    const QString name = QString::fromLatin1(c.name);
    const QString other = name == "TKKK" ? "TMPK" : "TKKK";
    const QString link = app_ + "/" + name;
    for (const QString& f : precious) touch(f);
    ASSERT_TRUE(QDir().mkpath(app_));
    const QString target = c.plant == Plant::ToFile     ? path("outside/song.txt")
                           : c.plant == Plant::Dangling ? path("outside/nothing")
                                                        : path("outside/keep");
    if (c.plant != Plant::AfterStart) {
      ASSERT_TRUE(QFile::link(target, link));
    }
    if (c.plant == Plant::StandInTakenToo) {
      ASSERT_TRUE(QFile::link(target, link + ".quorvel"));
    }

    dialogs.clearRecord();
    AppFolder f;
    f.path = f.installDir = app_;
    make(f);
    ASSERT_TRUE(app->start());

    const QString standIn = app->context().folder.folder(name);
    if (c.plant == Plant::AfterStart) {
      EXPECT_TRUE(dialogs.messages().empty());
      // Start-up has made a real TKKK here; it has to go before the link can take its name.
      ASSERT_TRUE(QDir(link).removeRecursively());
      ASSERT_TRUE(QFile::link(target, link));
    } else {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      const auto& m = dialogs.messages()[0];
      EXPECT_TRUE(m.text.startsWith(link + " is a symbolic link")) << qPrintable(m.text);
      EXPECT_TRUE(m.text.contains(standIn)) << qPrintable(m.text);
      EXPECT_EQ(m.title, "Quorvel Multitrack Recorder");
      EXPECT_NE(standIn, link);
      EXPECT_TRUE(isRealFolder(standIn)) << qPrintable(standIn);
      EXPECT_TRUE(standIn.startsWith(link + ".quorvel")) << qPrintable(standIn);
    }
    EXPECT_TRUE(isRealFolder(app_ + "/" + other));

    // touch wants paths relative to the fixture's folder, hence the conversion. In the AfterStart
    // row standIn is the link's own path, so a take.wav written there would land in outside/keep;
    // that row fills only the other folder.
    auto fillTemporaries = [&] {
      if (c.plant != Plant::AfterStart)
        touch(QDir(dir.path()).relativeFilePath(standIn + "/take.wav"));
      touch(QDir(dir.path()).relativeFilePath(app_ + "/" + other + "/ZZZZ.MP3"));
    };
    // Checks both sides after a step: the files behind the link are intact and the link still
    // points where it did, while the planted temporaries are gone from the real folders.
    auto expectOnlyTemporariesGone = [&](const char* step) {
      SCOPED_TRACE(step);
      for (const QString& p : precious) EXPECT_TRUE(QFile::exists(path(p))) << qPrintable(p);
      EXPECT_EQ(linkTarget(link), target);
      if (c.plant != Plant::AfterStart) {
        EXPECT_TRUE(isRealFolder(standIn));
        EXPECT_FALSE(QFile::exists(standIn + "/take.wav"));
      }
      EXPECT_FALSE(QFile::exists(app_ + "/" + other + "/ZZZZ.MP3"));
    };

    fillTemporaries();
    // The temporary folders are emptied before the file dialog opens, so a cancelled dialog is
    // enough to test the load and no song is needed.
    dialogs.cancelFile();
    controls().CmdCarica->click();
    ASSERT_EQ(dialogs.fileCalls().size(), 1u) << "the load did not reach its dialog";
    expectOnlyTemporariesGone("load");

    // The load has emptied the folders, so they are filled again; otherwise the check after the
    // exit would prove nothing.
    fillTemporaries();
    dialogs.answer(MsgAnswer::Yes);
    EXPECT_FALSE(app->window().close());
    EXPECT_EQ(ended, std::vector<int>{0});
    expectOnlyTemporariesGone("exit");
    ended.clear();
    app.reset();

    // Said once: only the exit question came after the start-up box.
    int told = 0;
    // Each message adds 1 if it speaks of a link and 0 if not. The record was last cleared before
    // make(), so it covers start-up, load and exit.
    for (const auto& m : dialogs.messages()) told += m.text.contains("symbolic link");
    EXPECT_EQ(told, c.plant == Plant::AfterStart ? 0 : 1);
  }
}

TEST_F(Startup, AnApplicationFolderThatCannotBeWrittenIsNamedInABox) {
  AppFolder f;
  f.path = f.installDir = dir.path();
  // The refused folder is only named here, and f.path already holds the one used instead. The box
  // can thus be tested without a folder that is really unwritable, also when run as root.
  f.unwritable = QStringLiteral("/opt/quorvel");
  make(f);
  ASSERT_TRUE(app->start());
  ASSERT_EQ(dialogs.messages().size(), 1u);
  const auto& m = dialogs.messages()[0];
  EXPECT_TRUE(m.text.contains("/opt/quorvel cannot be written")) << qPrintable(m.text);
  EXPECT_TRUE(m.text.contains(dir.path() + " instead")) << qPrintable(m.text);
  EXPECT_EQ(m.title, "Quorvel Multitrack Recorder");
  EXPECT_EQ(m.icon, MsgIcon::Exclamation);
  EXPECT_TRUE(app->window().isVisible());
}
