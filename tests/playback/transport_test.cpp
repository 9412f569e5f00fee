// The audio play and stop buttons, the end of a song and the files that cannot be played,
// on a real window and the null output device.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <cstdio>

#include "noting_recorder.h"
#include "odd_files.h"
#include "playback_fixture.h"
#include "song/song_player.h"

namespace quorvel::testing {
namespace {

using ui::MsgButtons;
using ui::MsgIcon;

// Drives the audio transport through the window's own widgets with BASS streams running, and
// checks the buttons, timers, labels, dialogs and player phase after each step. The usual path is
// load, play, then a stop or the song's natural end. Load prepares the window, play creates the
// stream and puts it in PlayChannel, and stop or the end clears it again. Whatever depends on
// timers is awaited by running the event loop, while the effects of a click are checked straight
// after it.
class AudioSongTransport : public PlaybackFixture {};

// The window's buttons keep the one phase record, the song player's, which holds the
// stream the buttons play.
TEST_F(AudioSongTransport, ThePlayersPhaseFollowsTheButtons) {
  const QString song = path("song.wav");
  writeWav(song, 1.0);
  song::SongPlayer& player = app->context().songPlayer();
  EXPECT_EQ(player.phase(), song::PlayerPhase::Idle);
  load(song);
  EXPECT_EQ(player.phase(), song::PlayerPhase::Loaded);
  Controls& c = controls();
  c.CmdPlw->click();
  EXPECT_EQ(player.phase(), song::PlayerPhase::Playing);
  ASSERT_NE(player.stream(), 0u);
  EXPECT_EQ(player.stream(), state().PlayChannel);
  // The same button pauses and resumes, so two clicks lead from Playing through Paused back to
  // Playing.
  c.CmdPause->click();
  EXPECT_EQ(player.phase(), song::PlayerPhase::Paused);
  c.CmdPause->click();
  EXPECT_EQ(player.phase(), song::PlayerPhase::Playing);
  c.CmdStw->click();
  // A stop goes back to Loaded, not Idle, so the song can be played again without another load.
  // Only a song that runs out reaches Ended.
  EXPECT_EQ(player.phase(), song::PlayerPhase::Loaded);
  EXPECT_EQ(player.stream(), 0u);
  c.CmdPlw->click();
  ASSERT_TRUE(runEventsUntil([&] { return player.phase() == song::PlayerPhase::Ended; }, 10000))
      << "the song's end reaches the player's phase";
  EXPECT_EQ(player.stream(), 0u);
}

TEST_F(AudioSongTransport, PlayStopAndPlayAgainMakeAFreshStreamEachTime) {
  const QString song = path("song.wav");
  writeWav(song, 3.0);
  load(song);
  Controls& c = controls();
  EXPECT_TRUE(c.CmdPlw->isEnabled());
  EXPECT_TRUE(c.CmdStw->isEnabled());
  // The title is the file name without its folder and extension.
  EXPECT_EQ(state().SongTitle, "song");
  EXPECT_EQ(c.LabelSongLength->text(), "song");
  EXPECT_EQ(state().PlayChannel, 0u) << "the stream is made at play, not at load";

  std::vector<HSTREAM> played;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    c.CmdPlw->click();
    // The handle is kept because stop sets PlayChannel to 0, and the freed stream is looked up by
    // it afterwards.
    const HSTREAM ch = state().PlayChannel;
    ASSERT_NE(ch, 0u);
    played.push_back(ch);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(ch, &info));
    EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_TEMPO);
    // The loop flag is set on the stream, yet a song still ends by itself, as
    // TheSongEndsOnItsOwnAndTheControlsComeBack shows.
    EXPECT_TRUE(info.flags & BASS_SAMPLE_LOOP);
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(c.lblTime->text(), "0:03");
    // The position slider counts whole seconds, so a three-second song ends at 3.
    EXPECT_EQ(c.Sldposition->maximum(), 3);
    EXPECT_FALSE(c.CmdPlw->isEnabled());
    EXPECT_FALSE(c.CmdCarica->isEnabled());
    EXPECT_FALSE(c.CmdRec->isEnabled());
    EXPECT_TRUE(c.CmdStw->isEnabled());
    EXPECT_TRUE(c.CmdPause->isEnabled());
    EXPECT_FALSE(c.MnuFile->isEnabled());
    EXPECT_TRUE(c.tmrMidiTest->isActive());
    EXPECT_TRUE(c.TimTps->isActive());
    EXPECT_TRUE(c.tmrPlaybackPosition->isActive());
    // Waiting for the position to move shows that the stream really advances, which the active
    // state alone would not.
    ASSERT_TRUE(runEventsUntil([&] { return heardSeconds() > 0.2; }, 3000)) << "the song plays";

    c.CmdStw->click();
    EXPECT_EQ(state().PlayChannel, 0u);
    // BASS refuses a handle that has been freed, so a failed call is the result wanted here.
    EXPECT_FALSE(BASS_ChannelGetInfo(ch, &info)) << "the stopped stream is freed";
    EXPECT_TRUE(c.CmdPlw->isEnabled());
    EXPECT_TRUE(c.CmdCarica->isEnabled());
    EXPECT_TRUE(c.MnuFile->isEnabled());
    // Stop is enabled after a load but disabled after a stop, so the two states differ although
    // the song is loaded in both.
    EXPECT_FALSE(c.CmdStw->isEnabled());
    EXPECT_FALSE(c.CmdPause->isEnabled());
    EXPECT_TRUE(c.CmdRec->isEnabled());
    EXPECT_EQ(c.Sldposition->value(), 0);
    EXPECT_FALSE(c.Timer1->isActive());
    EXPECT_FALSE(c.tmrSYLTmp3->isActive());
    EXPECT_FALSE(c.tmrPlaybackPosition->isActive());
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(AudioSongTransport, TheSongEndsOnItsOwnAndTheControlsComeBack) {
  struct Case {
    const char* name;
    bool mp3;
  };
  // Both kinds of file must end the same way. The second case also shows that load and play work
  // again right after a song has ended.
  for (const Case& k : {Case{"end.wav", false}, Case{"end.mp3", true}}) {
    SCOPED_TRACE(k.name);
    const QString song = path(QString::fromLatin1(k.name));
    if (k.mp3) {
      const std::string mp3 = encodeMp3(dir.path(), 1.0);
      ASSERT_FALSE(mp3.empty()) << "lame did not encode";
      writeBytes(song, mp3);
    } else {
      writeWav(song, 1.0);
    }
    load(song);
    Controls& c = controls();
    c.CmdPlw->click();
    ASSERT_NE(state().PlayChannel, 0u);
    EXPECT_EQ(c.lblTime->text(), "0:01");
    // The play button is the sign that the end has been handled: it was disabled at play and no
    // one presses stop here.
    ASSERT_TRUE(runEventsUntil([&] { return c.CmdPlw->isEnabled(); }, 5000)) << "end not handled";
    EXPECT_EQ(state().PlayChannel, 0u);
    // Handling the end also takes back the flag, so it cannot be counted against the next song.
    EXPECT_FALSE(state().StreamEnded);
    EXPECT_FALSE(c.CmdStw->isEnabled());
    EXPECT_TRUE(c.CmdCarica->isEnabled());
    EXPECT_TRUE(c.CmdRec->isEnabled());
    EXPECT_FALSE(c.tmrPlaybackPosition->isActive());
  }
}

TEST_F(AudioSongTransport, AnEndNotYetSeenByTheMonitorDoesNotEndTheNextSong) {
  const QString song = path("next.wav");
  writeWav(song, 3.0);
  load(song);
  state().StreamEnded = true;  // the last song ended, then stop and play came within 500 ms
  controls().CmdPlw->click();
  // 700 ms is longer than the monitor's 500 ms, so at least one tick falls within the wait, and
  // the three-second song is still far from its own end.
  runEventsFor(700);
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING);
  EXPECT_TRUE(controls().CmdStw->isEnabled());
}

TEST_F(AudioSongTransport, ASongEndingWhileARecordingIsArmedLeavesTheControlsAsTheyAre) {
  const QString song = path("armed.wav");
  writeWav(song, 1.0);
  load(song);
  NotingRecorder recorder(state(), false, true);
  app->context().subsystems.plugRecorder(&recorder);
  // Declared after the recorder, the guard is destroyed before it. The recorder is therefore
  // unplugged while it still exists, even when an ASSERT leaves the test early.
  const auto unplug = qScopeGuard([&] { app->context().subsystems.plugRecorder(nullptr); });
  // These are references, so they show what the recorder has noted at the time of each check and
  // not at this point.
  const int& encodes = recorder.countIns;
  const QString& finishedWith = recorder.finishedWith;
  state().RecordArmed = true;
  Controls& c = controls();
  c.CmdPlw->click();
  EXPECT_EQ(encodes, 1);
  // The stream goes first and the monitor looks later, so the test waits for the channel to clear
  // and then for a tick. Checking the buttons at once would prove nothing about the monitor.
  ASSERT_TRUE(runEventsUntil([&] { return state().PlayChannel == 0u; }, 5000));
  runEventsFor(700);  // a monitor tick sees the end
  // With a recording armed the end of the song does not release the controls: stop stays the only
  // way on, and load and play stay disabled.
  EXPECT_TRUE(c.CmdStw->isEnabled());
  EXPECT_FALSE(c.CmdPlw->isEnabled());
  EXPECT_FALSE(c.CmdCarica->isEnabled());

  // This stop finishes the recording. Load comes back, but play does not, unlike after an ordinary
  // stop.
  c.CmdStw->click();
  EXPECT_EQ(finishedWith, "Recorder");
  EXPECT_FALSE(c.CmdPlw->isEnabled()) << "the recording's end decides what comes next";
  EXPECT_TRUE(c.CmdCarica->isEnabled());
}

TEST_F(AudioSongTransport, ARecordingCancelledAtCountInStopsBeforeTheSongStarts) {
  const QString song = path("cancel.wav");
  writeWav(song, 2.0);
  load(song);
  NotingRecorder recorder(state(), true);
  app->context().subsystems.plugRecorder(&recorder);
  const auto unplug = qScopeGuard([&] { app->context().subsystems.plugRecorder(nullptr); });
  state().RecordArmed = true;
  // The count-in runs inside the click, so the outcome can be checked without running the event
  // loop: no stream was made and the buttons are back as they were before play.
  controls().CmdPlw->click();
  EXPECT_EQ(state().PlayChannel, 0u);
  EXPECT_TRUE(controls().CmdPlw->isEnabled());
  EXPECT_TRUE(controls().CmdCarica->isEnabled());
  EXPECT_FALSE(controls().tmrPlaybackPosition->isActive());
}

TEST_F(AudioSongTransport, AFileThatCannotBeDecodedSaysSoAndStopRecovers) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Four ways to have no audio: bytes without a format, a file of length zero, a RIFF start with
  // no valid content, and a path where no file exists.
  const std::vector<Case> cases = {
      {"noise.mp3", std::string(5000, '\x37')},
      {"empty.wav", std::string()},
      {"text.wav", std::string("RIFF....WAVEnot really")},
      {"missing.mp3", std::string()},
  };
  const QString good = path("good.wav");
  writeWav(good, 2.0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString bad = path(QString::fromLatin1(k.name));
    // The name is wrapped in a std::string so that the text is compared and not the pointers.
    // missing.mp3 is skipped here so that its path stays empty.
    if (std::string(k.name) != "missing.mp3") writeBytes(bad, k.bytes);
    // The dialog record is emptied for each case, so the single message counted below belongs to
    // this file.
    dialogs.clearRecord();
    load(bad);
    Controls& c = controls();
    c.CmdPlw->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const ui::MessageRequest& m = dialogs.messages()[0];
    EXPECT_EQ(m.text, "File non Valido, PREMI STOP");
    EXPECT_EQ(m.title, "Quorvel Multitrack Recorder");
    EXPECT_EQ(m.buttons, MsgButtons::Ok);
    EXPECT_EQ(state().PlayChannel, 0u);
    // The failed play leaves the buttons as if a song were running, so the user has to press stop,
    // just as the message asks.
    EXPECT_FALSE(c.CmdPlw->isEnabled());
    EXPECT_FALSE(c.CmdCarica->isEnabled());
    EXPECT_TRUE(c.CmdStw->isEnabled()) << "stop is the way on";

    c.CmdStw->click();
    EXPECT_TRUE(c.CmdPlw->isEnabled());
    EXPECT_TRUE(c.CmdCarica->isEnabled());
    EXPECT_TRUE(c.MnuFile->isEnabled());

    // The next song plays normally.
    load(good);
    c.CmdPlw->click();
    EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING);
    // The count is still one: the good song added no message of its own.
    EXPECT_EQ(dialogs.messages().size(), 1u);
    c.CmdStw->click();
  }
}

TEST_F(AudioSongTransport, PlayWhileTheMidiTransportOwnsTheSongOnlyAsksForStop) {
  const QString song = path("song.wav");
  writeWav(song, 1.0);
  load(song);
  // MidiMode is set by hand, which is enough to make the audio play button ask for a stop and
  // return without making a stream. Play stays enabled, so it can be pressed again later.
  state().MidiMode = true;
  controls().CmdPlw->click();
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.messages()[0].text, "PREMI STOP");
  EXPECT_EQ(dialogs.messages()[0].icon, MsgIcon::Question);
  EXPECT_EQ(dialogs.messages()[0].title, "Quorvel Multitrack Recorder");
  EXPECT_EQ(state().PlayChannel, 0u);
  EXPECT_TRUE(controls().CmdPlw->isEnabled());
}

TEST_F(AudioSongTransport, PreparationShowsTheAudioControlSetAndThePlaySetsThemNeutral) {
  const QString song = path("song.wav");
  writeWav(song, 2.0);
  Controls& c = controls();
  // Both sliders are moved before the load, so that the later checks for zero show a real reset
  // and not merely the starting values.
  c.SldMp3[0]->setValue(5);
  c.SldMp3[1]->setValue(-12);
  load(song);
  // isVisibleTo asks whether the widget would show if the window did, so the result does not
  // depend on the window being on screen.
  EXPECT_FALSE(c.Vscroll1->isVisibleTo(&app->window()));
  EXPECT_FALSE(c.HscrollTempo->isVisibleTo(&app->window()));
  EXPECT_FALSE(c.Sldvol->isVisibleTo(&app->window()));
  EXPECT_TRUE(c.SldMp3[0]->isVisibleTo(&app->window()));
  EXPECT_TRUE(c.SldMp3[1]->isVisibleTo(&app->window()));
  EXPECT_TRUE(c.SldVolume->isVisibleTo(&app->window()));
  EXPECT_TRUE(c.LblMp3->isVisibleTo(&app->window()));
  EXPECT_FALSE(c.LblKPX->isVisibleTo(&app->window()));
  EXPECT_FALSE(c.SldTempo->isEnabled());
  EXPECT_FALSE(c.wavp3->isEnabled());
  // Loading keeps the key slider's 5 and shows it in this box; only play puts the key and tempo
  // back to neutral.
  EXPECT_EQ(c.TextR->text(), "5");

  c.CmdPlw->click();
  // The variables start at -1 because the expected value is 0, which an unwritten variable must
  // not match by accident.
  float pitch = -1, tempo = -1;
  ASSERT_TRUE(BASS_ChannelGetAttribute(state().PlayChannel, BASS_ATTRIB_TEMPO_PITCH, &pitch));
  ASSERT_TRUE(BASS_ChannelGetAttribute(state().PlayChannel, BASS_ATTRIB_TEMPO, &tempo));
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(tempo, 0.0f);
  EXPECT_EQ(c.SldMp3[0]->value(), 0);
  EXPECT_EQ(c.LblTone->text(), "0");
  EXPECT_EQ(c.Lbltmp->text(), "0%");
}

TEST_F(AudioSongTransport, SeekingMovesTheHeardPosition) {
  const QString song = path("long.wav");
  writeWav(song, 12.0);
  load(song);
  Controls& c = controls();
  c.CmdPlw->click();
  ASSERT_NE(state().PlayChannel, 0u);
  const QPoint knob = c.Sldposition->rect().center();
  // The press stops the monitor timer and the release starts it again. Between them the test sets
  // the value itself, so it does not matter where in the slider the press landed.
  QTest::mousePress(c.Sldposition, Qt::LeftButton, {}, knob);
  EXPECT_FALSE(c.tmrMidiTest->isActive()) << "the monitor must not move the knob under the mouse";
  c.Sldposition->setValue(9);
  QTest::mouseRelease(c.Sldposition, Qt::LeftButton, {}, knob);
  EXPECT_TRUE(c.tmrMidiTest->isActive());
  EXPECT_EQ(c.Sldposition->value(), 9);
  // The slider value is in seconds, so 9 must become a heard position of 9.0. The upper limit
  // below allows for the playing time that passes while waiting but catches a seek that went too
  // far.
  ASSERT_TRUE(runEventsUntil([&] { return heardSeconds() >= 9.0; }, 2000));
  EXPECT_LT(heardSeconds(), 9.5);
}

TEST_F(AudioSongTransport, PauseHoldsThePositionAndAStopWhilePausedLeavesNothingPaused) {
  const QString song = path("pause.wav");
  writeWav(song, 6.0);
  load(song);
  Controls& c = controls();
  c.CmdPlw->click();
  ASSERT_TRUE(runEventsUntil([&] { return heardSeconds() > 0.3; }, 3000));
  c.CmdPause->click();
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PAUSED);
  // A short wait lets the pause settle before the reference position is taken.
  runEventsFor(150);
  const double held = heardSeconds();
  runEventsFor(300);
  // 300 ms have passed since the reference, so a stream still running would miss the 1 ms
  // tolerance by far.
  EXPECT_NEAR(heardSeconds(), held, 0.001);
  c.CmdPause->click();
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PLAYING);

  // The stop comes while the song is paused. If the paused state outlived it, the first press
  // after the new play would resume instead of pausing.
  c.CmdPause->click();
  c.CmdStw->click();
  c.CmdPlw->click();
  c.CmdPause->click();
  EXPECT_EQ(BASS_ChannelIsActive(state().PlayChannel), BASS_ACTIVE_PAUSED)
      << "the first press after a new play pauses";
}

TEST_F(AudioSongTransport, TheClockAndThePositionFollowAndTheSKeyStops) {
  const QString song = path("clock.wav");
  writeWav(song, 4.0);
  load(song);
  Controls& c = controls();
  c.CmdPlw->click();
  // The elapsed clock pads its parts to two digits, so the first second reads 01 while the minutes
  // still read 00.
  ASSERT_TRUE(runEventsUntil([&] { return c.lblS->text() == "01"; }, 3000)) << "elapsed clock";
  EXPECT_EQ(c.lblM->text(), "00");
  ASSERT_TRUE(runEventsUntil([&] { return c.Sldposition->value() >= 1; }, 2000)) << "monitor";

  // The key goes to the window itself and must do the same as the stop button.
  QTest::keyClick(&app->window(), Qt::Key_S);
  EXPECT_EQ(state().PlayChannel, 0u);
  EXPECT_TRUE(c.CmdPlw->isEnabled());
  EXPECT_FALSE(c.CmdStw->isEnabled());
}

TEST_F(AudioSongTransport, ANameThatIsNotUtf8PlaysAFifoOrADeviceIsRefusedWithoutWaiting) {
  enum class Entry { Latin1, Fifo, Device };
  struct Case {
    const char* what;
    const char* ext;
    Entry entry;
    bool byDialog;  // the load button and its dialog, else a file named on the command line
    // Text that the refusal must contain; null means that loading goes through and play decides
    // the outcome.
    const char* reason;
  } const cases[] = {
      {"Latin-1 name, command line", ".wav", Entry::Latin1, false, nullptr},
      {"Latin-1 name, dialog", ".wav", Entry::Latin1, true, nullptr},
      {"FIFO, command line", ".wav", Entry::Fifo, false, "FIFO"},
      {"FIFO, dialog", ".mp3", Entry::Fifo, true, nullptr},
      {"link to /dev/zero, command line", ".mp3", Entry::Device, false, "device"},
      {"link to /dev/zero, dialog", ".wav", Entry::Device, true, nullptr},
  };
  // Its own folder: QTemporaryDir cannot remove a name that is not UTF-8.
  ASSERT_TRUE(QDir(dir.path()).mkdir("odd"));
  const QByteArray folder = localFileName(path("odd"));
  const QString tone = path("tone.wav");
  writeWav(tone, 2.0);
  Controls& c = controls();
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A lone E9 byte is é in Latin-1 but is not valid UTF-8, so the name is put together as bytes.
    // The running number keeps the names apart; the first case gets the number 1 and the extension
    // .wav.
    const QString song = fileNameFromLocal(folder + "/caf\xE9" + QByteArray::number(++n) + k.ext);
    switch (k.entry) {
      case Entry::Latin1:
        // The copy is made under an ordinary name and then renamed with raw bytes. The rename also
        // frees copy.wav for the second Latin-1 case, since QFile::copy does not overwrite a file.
        ASSERT_TRUE(QFile::copy(tone, path("copy.wav")));
        ASSERT_EQ(std::rename(QFile::encodeName(path("copy.wav")).constData(),
                              localFileName(song).constData()),
                  0);
        break;
      case Entry::Fifo:
        ASSERT_TRUE(makeFifo(song));
        break;
      case Entry::Device:
        // /dev/zero never comes to an end, so anything that tried to read the whole file would not
        // return.
        ASSERT_TRUE(makeLink("/dev/zero", song));
        break;
    }
    dialogs.clearRecord();
    QElapsedTimer took;
    took.start();
    // The guard is in place before the load, so it covers both loading and playing.
    const FifoGuard guard(song);
    if (k.byDialog)
      load(song);
    else
      app->karaoke().loading.loadFile(song);
    if (k.reason) {
      // Refused before anything is prepared.
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_TRUE(dialogs.messages()[0].text.contains(QLatin1String(k.reason)))
          << qPrintable(dialogs.messages()[0].text);
      // A refused file leaves play disabled, so this branch needs no stop before the next case.
      EXPECT_FALSE(c.CmdPlw->isEnabled());
    } else {
      ASSERT_TRUE(c.CmdPlw->isEnabled());
      c.CmdPlw->click();
      if (k.entry == Entry::Latin1) {
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_NE(state().PlayChannel, 0u);
        EXPECT_EQ(c.lblTime->text(), "0:02");
      } else {
        // Chosen in the dialog, it goes as far as the play button, which finds no audio.
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].text, "File non Valido, PREMI STOP");
        EXPECT_EQ(state().PlayChannel, 0u);
      }
      // Both outcomes of play need this stop: it ends the song that plays, and after the error
      // message it gives the load button back for the next case.
      c.CmdStw->click();
    }
    EXPECT_FALSE(guard.fired()) << "the song waited on the FIFO";
    // Opening a FIFO that has no writer normally blocks, so the time limit catches a wait at
    // either step.
    EXPECT_LT(took.elapsed(), 4000);
    ASSERT_TRUE(c.CmdCarica->isEnabled());
  }
  removeRawEntries(path("odd"));
}

}  // namespace
}  // namespace quorvel::testing
