/*
 * Loads songs through the load button, the playlist button or a direct call, and checks the state,
 * labels and buttons that result. A load ends in one of two ways: a prepared song with play
 * enabled and the load button off, or one message box with play off and the load button on. After
 * a good load a test therefore presses play and stop before it loads again. The scripted dialogs
 * both supply the file choice and record the requests and messages, so counts of them are totals
 * until clearRecord is called.
 */
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

#include "karaoke_fixture.h"
#include "odd_files.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/app_context.h"

using namespace quorvel;
using quorvel::testing::KaraokeFixture;

class SongLoad : public KaraokeFixture {};

TEST_F(SongLoad, DemoSongAsksWithTheLoadDialogAndPreparesTheMidiControls) {
  const QString song = quorvel::testing::demoSong();
  ASSERT_TRUE(QFileInfo::exists(song));
  loadSong(song);

  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  const ui::FileRequest& r = dialogs.fileCalls()[0].request;
  EXPECT_EQ(r.title, "Load File");
  EXPECT_EQ(
      r.filter,
      "Files (mid/midi/kar/mp3/KPX/wav/cdg/zip)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav;*.cdg;*.zip");
  EXPECT_EQ(r.flags, 0x81004u);

  PlayerState& s = state();
  EXPECT_EQ(s.SongPath, song);
  EXPECT_TRUE(s.StreamReady);
  EXPECT_NE(s.PlayChannel.load(), 0u);
  EXPECT_GT(s.Lyrics.Units.size(), 10u);
  EXPECT_GT(s.MsPerTick, 0);
  EXPECT_EQ(s.SongTitle, "Fra_Martino");
  EXPECT_EQ(c().LabelSongLength->text(), "Fra_Martino");
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_FALSE(c().CmdCarica->isEnabled());
  EXPECT_FALSE(c().LblMidi->isHidden());
  EXPECT_FALSE(c().CmdOn->isHidden());
  EXPECT_TRUE(c().CmdOff->isHidden());
  EXPECT_EQ(c().SldTempo->value(), 10);
  EXPECT_EQ(c().LblTempo->text(), "0%");
  EXPECT_FALSE(c().lblTime->text().isEmpty());
  EXPECT_GT(c().Sldposition->maximum(), 0);

  // The next dialog opens where this song was found.
  QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
  QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
  // A cancelled dialog is enough here, since its request is recorded with the folder it would have
  // opened in.
  dialogs.cancelFile();
  QTest::mouseClick(c().CmdCarica, Qt::LeftButton);
  ASSERT_EQ(dialogs.fileCalls().size(), 2u);
  EXPECT_EQ(dialogs.fileCalls()[1].request.initialDir, QFileInfo(song).absolutePath());
}

// Both work folders are given a file first; otherwise finding them empty afterwards would prove
// nothing. They must exist by now, because opening a QFile for writing does not create its folder.
TEST_F(SongLoad, CancelEmptiesTheWorkFoldersAndLeavesOnlyTheLoadButton) {
  for (const char* f : {"TMPK/a.mp3", "TKKK/b.lrc"}) {
    QFile file(dir.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  dialogs.cancelFile();
  QTest::mouseClick(c().CmdCarica, Qt::LeftButton);

  EXPECT_TRUE(state().SongPath.isEmpty());
  EXPECT_TRUE(QDir(dir.filePath("TMPK")).isEmpty());
  EXPECT_TRUE(QDir(dir.filePath("TKKK")).isEmpty());
  EXPECT_TRUE(c().CmdCarica->isEnabled());
  // The casts give the braced list a single element type, which the range-based for needs to
  // deduce it.
  for (QWidget* w :
       {(QWidget*)c().Cmd_play, (QWidget*)c().Cmd_Stop, (QWidget*)c().CmdPlw, (QWidget*)c().CmdStw,
        (QWidget*)c().CmdPause, (QWidget*)c().CmdRec, (QWidget*)c().BtnMix})
    EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
}

// The position slider has one step for 120 ticks. At 960 ticks a second that is eight steps a
// second, so 210 seconds give a maximum of 1680 and 9 seconds give 72. The upper-case extension of
// the last case must be recognized too.
TEST_F(SongLoad, LengthLabelAndPositionRangeFollowTheFile) {
  struct Case {
    const char* name;
    double seconds;
    const char* label;
  } cases[] = {
      {"long.mid", 210, "3:30"},
      {"odd.midi", 185, "3:05"},  // the ".midi" extension is a MIDI song too
      {"short.KAR", 9, "0:09"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    loadSong(writeMidi(k.name, songOf(k.seconds)));
    EXPECT_EQ(c().lblTime->text(), k.label);
    EXPECT_EQ(c().Sldposition->maximum(), int(k.seconds * 960 / 120));
    EXPECT_TRUE(c().Cmd_play->isEnabled());
    EXPECT_FALSE(c().LblMidi->isHidden());
    // CmdCarica stays off after a load; a stop makes the next load possible.
    QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
    // this-> reaches the fixture's k(), which the loop variable hides.
    this->k().monitor.tmrMidiTest_Timer();  // the monitor takes it for a MIDI song too
    EXPECT_EQ(c().lblBPM->text(), "Bpm: 120.0");
    QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
    ASSERT_TRUE(c().CmdCarica->isEnabled());
  }
}

TEST_F(SongLoad, AFileTheSynthesizerRefusesShowsTheErrorAndAllowsTheNextLoad) {
  const QString bad = dir.filePath("broken.mid");
  {
    // The inner block closes the file before the load, so the bytes are no longer held in QFile's
    // write buffer. They begin with the MThd tag of a real MIDI header, but what follows is plain
    // text, so the extension and the tag alone are not enough to get the file played.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MThd this is not a MIDI file at all");
  }
  loadSong(bad);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.messages()[0].text.startsWith("Can't play the file\r\n\r\nBASS Error Code: "))
      << qPrintable(dialogs.messages()[0].text);
  // A refused file must leave no channel behind and keep the load button on, since without a song
  // there is no play and stop to turn it on again.
  EXPECT_EQ(state().PlayChannel.load(), 0u);
  EXPECT_FALSE(c().Cmd_play->isEnabled());
  EXPECT_TRUE(c().CmdCarica->isEnabled());

  // The window is not left broken: a good song loads and plays.
  loadSong(writeMidi("good.mid", songOf(3)));
  EXPECT_TRUE(c().Cmd_play->isEnabled());
}

// The button flips PlaylistShown at each press, while the reload depends on RecordArmed alone. The
// reload uses the remembered SongPath, which is why the count of file dialogs stays at one.
TEST_F(SongLoad, PlaylistButtonReloadsOnlyWhileARecordingIsArmed) {
  loadSong(writeMidi("song.mid", songOf(4)));
  // Kept to tell a reload from a mere toggle: the handle stays the same through the first two
  // presses and differs after the armed one.
  const HSTREAM first = state().PlayChannel;

  // Not armed: two presses load nothing and only toggle the flag.
  QTest::mouseClick(c().CmdEx, Qt::LeftButton);
  EXPECT_TRUE(state().PlaylistShown);
  EXPECT_EQ(state().PlayChannel.load(), first);
  QTest::mouseClick(c().CmdEx, Qt::LeftButton);
  EXPECT_FALSE(state().PlaylistShown);
  EXPECT_EQ(dialogs.fileCalls().size(), 1u);

  // Armed: the same song is prepared again without a dialog, with the melody guide on.
  state().RecordArmed = true;
  // Moved off its middle so that finding 10 afterwards shows that the reload reset the tempo.
  c().SldTempo->setValue(4);
  QTest::mouseClick(c().CmdEx, Qt::LeftButton);
  EXPECT_TRUE(state().PlaylistShown);
  EXPECT_EQ(dialogs.fileCalls().size(), 1u);
  // Arming is used up by the reload, so it has to be set again before another press can reload.
  EXPECT_FALSE(state().RecordArmed);
  EXPECT_NE(state().PlayChannel.load(), 0u);
  EXPECT_NE(state().PlayChannel.load(), first);
  EXPECT_EQ(state().SongPath, dir.filePath("song.mid"));
  EXPECT_EQ(c().SldTempo->value(), 10);
  // The reverse of an ordinary load, which leaves CmdOn showing and CmdOff hidden.
  EXPECT_TRUE(c().CmdOn->isHidden());
  EXPECT_FALSE(c().CmdOff->isHidden());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
}

TEST_F(SongLoad, RealFilesEitherLoadAndPlayOrReportCleanly) {
  QUORVEL_REQUIRE_TESTDATA();
  const QDir folder(QString::fromStdString(quorvel::testing::testdataFile("midi").string()));
  const QStringList files = folder.entryList({"*.mid", "*.kar"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(qPrintable(name));
    // The record is emptied for each file, so a message found below belongs to this file and not
    // to an earlier one.
    dialogs.clearRecord();
    loadSong(folder.filePath(name));
    if (!dialogs.messages().empty()) {
      EXPECT_TRUE(dialogs.messages()[0].text.startsWith("Can't play the file"));
      EXPECT_FALSE(c().Cmd_play->isEnabled());
      ASSERT_TRUE(c().CmdCarica->isEnabled());
      continue;
    }
    EXPECT_TRUE(c().Cmd_play->isEnabled());
    EXPECT_TRUE(QRegularExpression("^\\d+:\\d\\d$").match(c().lblTime->text()).hasMatch())
        << qPrintable(c().lblTime->text());
    // This file counts time in frames, not in quarters, so its tick length does not depend on a
    // tempo: 30 * 120 = 3600 ticks a second, and 43243 / 3600 is 12.01 seconds, shown as 0:12.
    if (name.contains("SMPTE-30fps")) {
      // 30 frames of 120 ticks a second; the last event at tick 43243.
      EXPECT_DOUBLE_EQ(state().MsPerTick, 1000.0 / 3600.0);
      EXPECT_EQ(c().lblTime->text(), "0:12");
    }
    QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
    runEventsFor(60);
    QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
    // Fatal on purpose: a click on a disabled button does nothing, so the files after this one
    // would be judged on a load that never took place.
    ASSERT_TRUE(c().CmdCarica->isEnabled());
  }
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero never reaches an end, so a
// load has to find out what kind of entry it has before reading it. Both ways in, the dialog and
// the direct call, must give the same result.
TEST_F(SongLoad, ANameThatIsNotUtf8LoadsAFifoOrADeviceIsRefusedWithoutWaiting) {
  enum class Entry { Latin1, Fifo, Device };
  struct Case {
    const char* what;
    Entry entry;
    bool byDialog;  // the load button and its dialog, else a file named on the command line
    // Null where the song must load; otherwise a word that the single message must contain.
    const char* reason;
  } const cases[] = {
      {"Latin-1 name, command line", Entry::Latin1, false, nullptr},
      {"Latin-1 name, dialog", Entry::Latin1, true, nullptr},
      {"FIFO, command line", Entry::Fifo, false, "FIFO"},
      {"FIFO, dialog", Entry::Fifo, true, "FIFO"},
      {"link to /dev/zero, command line", Entry::Device, false, "device"},
      {"link to /dev/zero, dialog", Entry::Device, true, "device"},
  };
  // Its own folder: QTemporaryDir cannot remove a name that is not UTF-8.
  ASSERT_TRUE(QDir(dir.path()).mkdir("odd"));
  const QByteArray folder = localFileName(dir.filePath("odd"));
  std::vector<uint8_t> midi = songOf(3);
  const std::string song(midi.begin(), midi.end());
  int n = 0;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // The byte E9 followed by a digit is not valid UTF-8, so the name survives only if its raw
    // bytes are carried through. The counter gives each case a fresh name, so that no FIFO or link
    // is made where an earlier entry stands. It is appended at run time because a digit inside the
    // literal would be read as part of the hex escape.
    const QByteArray stem = folder + "/caf\xE9" + QByteArray::number(++n);
    const QString path = fileNameFromLocal(stem + ".kar");
    switch (t.entry) {
      case Entry::Latin1:
        ASSERT_TRUE(quorvel::testing::writeRaw(path, song));
        break;
      case Entry::Fifo:
        ASSERT_TRUE(quorvel::testing::makeFifo(path));
        break;
      case Entry::Device:
        ASSERT_TRUE(quorvel::testing::makeLink("/dev/zero", path));
        break;
    }
    dialogs.clearRecord();
    QElapsedTimer took;
    took.start();
    {
      // The guard lives in its own block, around the load alone, and is asked whether it fired
      // before it is destroyed.
      const quorvel::testing::FifoGuard guard(path);
      if (t.byDialog)
        loadSong(path);
      else
        k().loading.loadFile(path);
      EXPECT_FALSE(guard.fired()) << "the load waited on the FIFO";
    }
    // A second check on waiting, needed for the device cases, where no FIFO is involved.
    EXPECT_LT(took.elapsed(), 4000);
    if (!t.reason) {
      EXPECT_TRUE(dialogs.messages().empty());
      EXPECT_EQ(state().SongPath, path);
      EXPECT_NE(state().PlayChannel.load(), 0u);
      EXPECT_FALSE(state().Lyrics.Units.empty());
      // songOf(3) is 2880 ticks at 960 a second, hence three seconds.
      EXPECT_EQ(c().lblTime->text(), "0:03");
      ASSERT_TRUE(c().Cmd_play->isEnabled());
      // Playing and stopping makes the next load possible.
      QTest::mouseClick(c().Cmd_play, Qt::LeftButton);
      QTest::mouseClick(c().Cmd_Stop, Qt::LeftButton);
    } else {
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_TRUE(dialogs.messages()[0].text.contains(QLatin1String(t.reason)))
          << qPrintable(dialogs.messages()[0].text);
      EXPECT_EQ(state().PlayChannel.load(), 0u);
      EXPECT_FALSE(c().Cmd_play->isEnabled());
    }
    ASSERT_TRUE(c().CmdCarica->isEnabled());
  }
  quorvel::testing::removeRawEntries(dir.filePath("odd"));
}
