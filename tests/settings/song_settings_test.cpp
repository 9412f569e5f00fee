// "SAVE MODIFY" and the settings applied at play, in the real window on the null output:
// the files it writes in SONGCUSTOM, and what the play buttons and the package side find
// set on the controls and the streams afterwards.
#include "window/settings/song_settings.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cmath>

#include "common/input_file.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "smf_writer.h"
#include "song_files.h"
#include "window/midi/midi_transport.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// Ends each string with CR LF, the last one included, so the result can be compared byte for byte
// with a settings file read back from disk.
QByteArray lines(std::initializer_list<const char*> ls) {
  QByteArray out;
  for (const char* l : ls) out += QByteArray(l) + "\r\n";
  return out;
}

// Three seconds of a tune on channels 0 and 3 (the melody guide's channel).
std::vector<uint8_t> shortSong() {
  // At 500000 microseconds a quarter and 480 ticks a quarter, each pass lasts half a second, so
  // six passes make the three seconds. The second event of each on or off pair has delta 0, which
  // keeps both channels in step.
  Track t;
  t.tempo(0, 500000);
  for (int i = 0; i < 6; ++i) {
    t.ev(0, {0x90, uint8_t(60 + i), 90});
    t.ev(0, {0x93, uint8_t(72 + i), 90});
    t.ev(480, {0x80, uint8_t(60 + i), 0});
    t.ev(0, {0x83, uint8_t(72 + i), 0});
  }
  t.end();
  return smfFile(0, 480, {t});
}

// The start value -999 is no volume, tempo or pitch expected here, so a read that fails and leaves
// v alone makes the comparison fail instead of matching by chance.
float attribute(HSTREAM h, DWORD which) {
  float v = -999;
  BASS_ChannelGetAttribute(h, which, &v);
  return v;
}

// Asks isHidden() rather than isVisible(), so the answer is about the widget's own show or hide
// state and does not turn false because a parent is not on screen. A null pointer counts as not
// shown.
bool shown(const QWidget* w) {
  return w && !w->isHidden();
}

// Runs the real window with two folders: songs go into a temporary one, while settings live in
// SONGCUSTOM under the song's file name plus ".txt". Tests either drive the controls and read that
// file, or plant a file there first and then press play.
class SongSettingsWindow : public WindowFixture {
 protected:
  void SetUp() override {
    // An ASSERT inside a helper only returns from that helper. The wrapper turns such a failure
    // into an end of SetUp, so no test runs on a window that did not start.
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
    custom = QDir(path(QStringLiteral("SONGCUSTOM")));
    ASSERT_TRUE(custom.exists());
  }
  void TearDown() override {
    // The streams a test made for itself are freed before the base fixture takes the window down.
    // Because this happens here, they are freed even when an ASSERT ends the test early.
    for (HSTREAM h : extraStreams) BASS_StreamFree(h);
    WindowFixture::TearDown();
  }

  QString writeMidi(const QString& name) {
    const QString p = songs.filePath(name);
    EXPECT_TRUE(writeBytes(p, asString(shortSong())));
    return p;
  }
  QString writeWave(const QString& name, double seconds = 3.0) {
    const QString p = songs.filePath(name);
    writeWav(p, seconds);
    return p;
  }
  // Takes the song's file name with its extension and without a folder, such as "tune.midi" for
  // "tune.midi.txt". The text "(no file)" keeps a missing or unreadable file apart from an empty
  // one when a comparison fails.
  QByteArray settingsOf(const QString& songFile) {
    QFile f(custom.filePath(songFile + QStringLiteral(".txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
  }
  void writeSettings(const QString& songFile, const QByteArray& bytes) {
    ASSERT_TRUE(
        writeBytes(custom.filePath(songFile + QStringLiteral(".txt")), bytes.toStdString()));
  }
  // The messages shown since the last call.
  std::vector<ui::MessageRequest> takeMessages() {
    std::vector<ui::MessageRequest> m = dialogs.messages();
    dialogs.clearRecord();
    return m;
  }
  // Loads and starts an audio song by its button. It holds ASSERTs, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with no channel playing.
  void playAudio(const QString& song) {
    app->karaoke().loading.loadFile(song);
    ASSERT_TRUE(c().CmdPlw->isEnabled()) << qPrintable(song);
    c().CmdPlw->click();
    ASSERT_NE(state().PlayChannel.load(), 0u);
  }

  Controls& c() { return controls(); }

  QTemporaryDir songs;
  // Points at the working directory until SetUp assigns SONGCUSTOM, so it must not be used before
  // that.
  QDir custom;
  std::vector<HSTREAM> extraStreams;
};

TEST_F(SongSettingsWindow, AMidiSongIsSavedSilentlyAndItsSettingsComeBackAtPlay) {
  // ".midi" is a MIDI song like ".mid" and ".kar".
  const QString song = writeMidi(QStringLiteral("tune.midi"));
  app->karaoke().loading.loadFile(song);
  ASSERT_TRUE(c().Cmd_play->isEnabled());
  c().Cmd_play->click();
  // Neutral for this slider is 10, not 0; 14 is therefore a changed tempo, and it comes back below
  // as the factor 20/16, or 1.25.
  c().SldTempo->setValue(14);
  c().Vscroll1->setValue(-3);
  // The file does not hold the slider's own position: 3 here is written as 7 below, and play must
  // turn that 7 back into 3.
  c().Sldvol->setValue(3);
  c().SldEq[2]->setValue(4);
  c().CmdOn->click();  // the melody guide on
  takeMessages();
  c().CmdMidi->click();
  EXPECT_TRUE(takeMessages().empty()) << "a MIDI song is saved without a message";
  const QByteArray font = localFileName(state().SoundFontPath);
  // After the font path come three zeros, tempo 14, key -3, volume 7, the seven bands with 4 in
  // the third, and the melody volume 127. The key then stands three more times, which makes 18
  // lines.
  EXPECT_EQ(settingsOf(QStringLiteral("tune.midi")),
            font + "\r\n" +
                lines({" 0 ", " 0 ", " 0 ", " 14 ", "-3 ", " 7 ", " 0 ", " 0 ", " 4 ", " 0 ", " 0 ",
                       " 0 ", " 0 ", " 127 ", "-3 ", "-3 ", "-3 "}));

  c().Cmd_Stop->click();
  // Loading puts key and tempo back; the rest is moved away by hand.
  app->karaoke().loading.loadFile(song);
  c().Sldvol->setValue(8);
  c().SldEq[2]->setValue(-6);
  c().Cmd_play->click();
  const HSTREAM ch = state().PlayChannel;
  ASSERT_NE(ch, 0u);
  EXPECT_EQ(c().SldTempo->value(), 14);
  EXPECT_FLOAT_EQ(state().MidiTempoFactor.load(), 20.0f / 16.0f);
  EXPECT_FALSE(state().TempoFromSettings) << "play clears it once it has used it";
  EXPECT_EQ(c().Vscroll1->value(), -3);
  // In BASSMIDI 100 means no transposition, so a key of -3 on the slider reaches the stream as
  // three semitones up. A change of sign here would still look right on the slider, which is why
  // the stream is asked too.
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(ch, 0, MIDI_EVENT_TRANSPOSE), 103u);
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(ch, 9, MIDI_EVENT_TRANSPOSE), 100u) << "drums stay";
  EXPECT_EQ(c().Sldvol->value(), 3);
  EXPECT_EQ(c().SldEq[2]->value(), 4);
  EXPECT_TRUE(shown(c().CmdOff));
  EXPECT_FALSE(shown(c().CmdOn));
  EXPECT_EQ(state().MelodyVolume, 127);
  // Channel 3 carries the melody guide, so the saved 127 has to arrive at the synthesizer and not
  // just in the player's state.
  EXPECT_EQ(BASS_MIDI_StreamGetEvent(ch, 3, MIDI_EVENT_VOLUME), 127u);
  EXPECT_TRUE(takeMessages().empty());
  // The play button leaves the tempo to the file when the file set it.
  ctx().subsystems.settings().modMidi();
  // modMidi was called without the play button this time, so nothing has used up the flag it
  // raises. After a real play it is already down, as checked above.
  EXPECT_TRUE(state().TempoFromSettings);
}

TEST_F(SongSettingsWindow, AMidiFileNamingAFontThatIsGoneFallsBackToTheApplicationFont) {
  const QString song = writeMidi(QStringLiteral("tune.mid"));
  // A whole file of 18 lines with the neutral tempo 10, so the font path is the one thing in it
  // that cannot be honoured. The numbers have no blanks around them, which the reader accepts as
  // well.
  writeSettings(QStringLiteral("tune.mid"),
                lines({"/nowhere/gone.sf2", "0", "0", "0", "10", "0", "5", "0", "0", "0", "0", "0",
                       "0", "0", "0", "0", "0", "0"}));
  app->karaoke().loading.loadFile(song);
  // Taken after loading and before play, because the settings file is applied at play and that is
  // when the font handle changes.
  const HSOUNDFONT before = state().SoundFont;
  c().Cmd_play->click();
  EXPECT_NE(state().SoundFont, 0u);
  EXPECT_NE(state().SoundFont, before) << "the application's font loaded again";
  EXPECT_EQ(state().SoundFontPath, QStringLiteral("/nowhere/gone.sf2"));
  // Freeing a handle that is already gone returns FALSE, so the failure of this call is the proof.
  // The path checked above still names the missing file although another font is loaded.
  EXPECT_FALSE(BASS_MIDI_FontFree(before)) << "the font it replaced is freed";
}

TEST_F(SongSettingsWindow, AnAudioSongsSettingsComeBackAfterAnotherSongPlayed) {
  const QString first = writeWave(QStringLiteral("first.wav"));
  const QString other = writeWave(QStringLiteral("other.wav"));
  ASSERT_NO_FATAL_FAILURE(playAudio(first));
  // Index 0 is the key and index 1 the tempo, but the file holds them the other way round: -10
  // comes before 3 in the bytes expected below.
  c().SldMp3[0]->setValue(3);
  c().SldMp3[1]->setValue(-10);
  c().SldVolume->setValue(30);
  c().SldEq[0]->setValue(-5);
  c().SldEq[6]->setValue(2);
  c().Chkrem->setChecked(true);
  takeMessages();
  c().CmdMidi->click();
  const std::vector<ui::MessageRequest> done = takeMessages();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, QStringLiteral("Done!"));
  EXPECT_EQ(done[0].icon, ui::MsgIcon::Question);
  EXPECT_EQ(done[0].title, QStringLiteral("Quorvel Multitrack Recorder"));
  // The test does not set the equaliser switch itself, so the first line expected in the file
  // follows whatever state the window is in.
  const bool eqOn = state().EqOn;
  // The 0 after the volume 30 is a line of its own and not a band. The seven bands start at -5 and
  // end at 2, and three more zeros fill the file up to 18 lines.
  EXPECT_EQ(settingsOf(QStringLiteral("first.wav")),
            QByteArray(eqOn ? "True\r\n" : "False\r\n") +
                lines({" 1 ", " 0 ", " 0 ", "-10 ", " 3 ", " 30 ", " 0 ", "-5 ", " 0 ", " 0 ",
                       " 0 ", " 0 ", " 0 ", " 2 ", " 0 ", " 0 ", " 0 "}));

  c().CmdStw->click();
  // This song has no settings file. Playing it moves the controls away from the first song's
  // values, so what is found after the return must have come from the file and not from leftovers.
  ASSERT_NO_FATAL_FAILURE(playAudio(other));
  EXPECT_EQ(c().SldMp3[0]->value(), 0) << "another song starts neutral";
  EXPECT_EQ(c().SldEq[0]->value(), 0);
  c().SldVolume->setValue(80);
  c().CmdStw->click();

  ASSERT_NO_FATAL_FAILURE(playAudio(first));
  const HSTREAM ch = state().PlayChannel;
  EXPECT_EQ(c().SldMp3[0]->value(), 3);
  EXPECT_EQ(c().SldMp3[1]->value(), -10);
  EXPECT_EQ(c().SldVolume->value(), 30);
  EXPECT_EQ(c().SldEq[0]->value(), -5);
  EXPECT_EQ(c().SldEq[6]->value(), 2);
  EXPECT_TRUE(c().Chkrem->isChecked());
  // The pitch takes the key with its sign unchanged, 3 giving +3 semitones, unlike the MIDI side,
  // where -3 gives +3.
  EXPECT_FLOAT_EQ(attribute(ch, BASS_ATTRIB_TEMPO_PITCH), 3.0f);
  EXPECT_FLOAT_EQ(attribute(ch, BASS_ATTRIB_TEMPO), -10.0f);
  // The volume slider runs downwards: at 30 the stream plays at (100 - 30) / 100 = 0.7.
  EXPECT_FLOAT_EQ(attribute(ch, BASS_ATTRIB_VOL), 0.7f);
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(SongSettingsWindow, AFileCutShortOrWrongAppliesWhatCameBeforeAndSaysWhere) {
  const QString song = writeWave(QStringLiteral("cut.wav"));
  const QByteArray file = lines({"False", " 0 ", " 0 ", " 0 ", " 12 ", "-4 ", "loud", " 0 "});
  writeSettings(QStringLiteral("cut.wav"), file);
  c().SldVolume->setValue(42);
  ASSERT_NO_FATAL_FAILURE(playAudio(song));
  EXPECT_EQ(c().SldMp3[1]->value(), 12);
  EXPECT_EQ(c().SldMp3[0]->value(), -4);
  EXPECT_EQ(c().SldVolume->value(), 42) << "the value after the fault stays as it was";
  EXPECT_FLOAT_EQ(attribute(state().PlayChannel, BASS_ATTRIB_TEMPO_PITCH), -4.0f);
  const std::vector<ui::MessageRequest> said = takeMessages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].icon, ui::MsgIcon::Exclamation);
  EXPECT_TRUE(said[0].text.contains(QStringLiteral("cut.wav.txt"))) << qPrintable(said[0].text);
  EXPECT_TRUE(said[0].text.contains(QStringLiteral("line 7 holds \"loud\", not a number")))
      << qPrintable(said[0].text);
  EXPECT_EQ(settingsOf(QStringLiteral("cut.wav")), file) << "the file is left as it was";

  // A settings "file" that is a FIFO is refused at once instead of waiting for a writer.
  c().CmdStw->click();
  const QString midi = writeMidi(QStringLiteral("fifo.kar"));
  // Opening a FIFO to read normally blocks until some process opens it to write. Nobody does here,
  // so a plain open would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(custom.filePath(QStringLiteral("fifo.kar.txt"))).constData(),
                     0600),
            0);
  app->karaoke().loading.loadFile(midi);
  c().Cmd_play->click();
  // A settings file that cannot be read costs the song its settings, not its playback.
  EXPECT_TRUE(state().MidiMode) << "the song plays";
  const std::vector<ui::MessageRequest> fifo = takeMessages();
  ASSERT_EQ(fifo.size(), 1u);
  EXPECT_TRUE(fifo[0].text.contains(QStringLiteral("FIFO"))) << qPrintable(fifo[0].text);
}

TEST_F(SongSettingsWindow, ASaveThatCannotBeWrittenSaysWhyAndIsNotDone) {
  const QString song = writeWave(QStringLiteral("blocked.wav"));
  // A folder under the file's name stops the write whatever the user's rights are, so the test
  // also holds when run as root, where removing write permission would not.
  ASSERT_TRUE(custom.mkdir(QStringLiteral("blocked.wav.txt")));  // a folder in the way
  ASSERT_NO_FATAL_FAILURE(playAudio(song));
  takeMessages();
  c().CmdMidi->click();
  const std::vector<ui::MessageRequest> said = takeMessages();
  // Exactly one message means that "Done!" does not follow the failure.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].icon, ui::MsgIcon::Exclamation);
  EXPECT_TRUE(said[0].text.startsWith(QStringLiteral("The song's settings could not be saved")))
      << qPrintable(said[0].text);
  EXPECT_TRUE(QFileInfo(custom.filePath(QStringLiteral("blocked.wav.txt"))).isDir());
}

// A package as the package side leaves it: its tracks in the mixer that is PlayChannel.
class PackageSettingsWindow : public SongSettingsWindow {
 protected:
  // Sets up by hand the state a loaded package has, without a duet.KPX on disk: just its wave
  // tracks are real files. It must run inside ASSERT_NO_FATAL_FAILURE, since a failure halfway
  // leaves fewer tracks than TrackCount says.
  void makePackage(const std::vector<QString>& trackNames) {
    PlayerState& s = state();
    s.SongPath = s.PreparedPath = songs.filePath(QStringLiteral("duet.KPX"));
    s.SongFileName = QStringLiteral("duet.KPX");
    const HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_MIXER_END | BASS_MIXER_NONSTOP);
    ASSERT_NE(mixer, 0u);
    s.PlayChannel = mixer;
    s.Tracks.TrackCount = int16_t(trackNames.size());
    for (size_t i = 0; i < trackNames.size(); ++i) {
      const QByteArray wav = localFileName(writeWave(trackNames[i], 2.0));
      // Both BASS_FX and the mixer take decoding channels, so neither the source nor the tempo
      // stream may play on its own. BASS_FX_FREESOURCE ties the source to the tempo stream, which
      // is why its handle is not kept.
      const HSTREAM source = BASS_StreamCreateFile(FALSE, wav.constData(), 0, 0,
                                                   BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
      const HSTREAM track = BASS_FX_TempoCreate(source, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
      ASSERT_NE(track, 0u);
      ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, track, 0));
      s.Tracks.TrackStreams[i] = track;
      c().Label3[i]->setText(trackNames[i]);
      c().Check1[i]->setEnabled(true);
      c().Check1[i]->setChecked(true);
      s.SlotVolume[i] = 27;
      c().Slider2[i]->setValue(27);
    }
  }
  HSTREAM track(int i) { return state().Tracks.TrackStreams[size_t(i)]; }
};

TEST_F(PackageSettingsWindow, APackagesSettingsSetTheTrackMixTheEffectsAndTheCountInBox) {
  ASSERT_NO_FATAL_FAILURE(makePackage({QStringLiteral("BackingTrack.wav"),
                                       QStringLiteral("countin.wav"), QStringLiteral("ZZZZ.wav")}));
  c().Hstempo->setValue(12);
  c().HscrollTempo->setValue(-3);
  c().Slider1->setValue(4);
  c().SldEq[1]->setValue(-7);
  c().Slider2[1]->setValue(40);
  c().Slider2[2]->setValue(127);
  c().Check1[2]->setChecked(false);
  c().Chkphaser->setChecked(true);
  c().Sldphaser[1]->setValue(6);
  c().SldVolume->setValue(20);
  c().ChkRev->setChecked(true);
  c().Sldrev->setValue(5);
  const bool eqOn = state().EqOn;
  takeMessages();
  c().CmdMidi->click();
  const std::vector<ui::MessageRequest> done = takeMessages();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, QStringLiteral("Done!"));
  // Three tracks give 21 + 2 * 3 = 27 lines. The volume and on pairs are 27 1, 40 1 and 127 0; the
  // 0 after them is the count-in line, then come compressor 1 and 6, volume 20, and reverb 1, 5
  // and the flag once more.
  EXPECT_EQ(settingsOf(QStringLiteral("duet.KPX")),
            lines({" 0 ",  " 0 ", " 0 ",   eqOn ? "True" : "False",
                   " 12 ", "-3 ", " 4 ",   " 0 ",
                   "-7 ",  " 0 ", " 0 ",   " 0 ",
                   " 0 ",  " 0 ", " 27 ",  " 1 ",
                   " 40 ", " 1 ", " 127 ", " 0 ",
                   " 0 ",  " 1 ", " 6 ",   " 20 ",
                   " 1 ",  " 5 ", " 1 "}));

  // Everything moved away, then the package side applies the file.
  c().Hstempo->setValue(0);
  c().HscrollTempo->setValue(0);
  c().SldEq[1]->setValue(0);
  c().Check1[2]->setChecked(true);
  c().Chkphaser->setChecked(false);
  c().ChkRev->setChecked(false);
  c().SldVolume->setValue(90);
  state().EqOn = false;
  ctx().subsystems.settings().ModMulti();

  EXPECT_EQ(c().Hstempo->value(), 12);
  EXPECT_EQ(c().LbltKTM->text(), QStringLiteral("12%"));
  EXPECT_EQ(c().LblToneM->text(), QStringLiteral("-3"));
  // Tempo and key belong to each track's own stream, while the volume checked further down is set
  // on the mixer, where 20 gives 0.8.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO), 12.0f) << i;
    EXPECT_FLOAT_EQ(attribute(track(i), BASS_ATTRIB_TEMPO_PITCH), -3.0f) << i;
  }
  EXPECT_EQ(c().TextR->text(), QStringLiteral("4"));
  EXPECT_EQ(c().SldEq[1]->value(), -7);
  // Until its slider moves, a track plays at value / 127, not at the slider's (127 - v) / 127.
  EXPECT_EQ(c().Slider2[0]->value(), 27);
  // The two rules lie far apart for 27: 27 / 127 is about 0.21, the slider's own (127 - 27) / 127
  // about 0.79.
  EXPECT_FLOAT_EQ(attribute(track(0), BASS_ATTRIB_VOL), 27.0f / 127.0f);
  // Muted by its own line, and the count-in track muted by the count-in line.
  EXPECT_FALSE(c().Check1[2]->isChecked());
  // This track was saved at 127, which by the value / 127 rule would be full volume, so 0 here can
  // come from the muting alone.
  EXPECT_FLOAT_EQ(attribute(track(2), BASS_ATTRIB_VOL), 0.0f);
  // Its own line says 1, yet the count-in line holds 0 and wins, so the count-in line must be
  // applied after the tracks' lines.
  EXPECT_FALSE(c().Check1[1]->isChecked());
  EXPECT_FLOAT_EQ(attribute(track(1), BASS_ATTRIB_VOL), 0.0f);
  EXPECT_TRUE(c().Check1[0]->isChecked());
  EXPECT_TRUE(c().Chkphaser->isChecked());
  EXPECT_TRUE(c().Sldphaser[1]->isEnabled());
  EXPECT_EQ(c().Sldphaser[1]->value(), 6);
  EXPECT_TRUE(shown(c().Chkphaser));
  EXPECT_TRUE(shown(c().LblComp));
  EXPECT_EQ(c().SldVolume->value(), 20);
  EXPECT_FLOAT_EQ(attribute(state().PlayChannel, BASS_ATTRIB_VOL), 0.8f);
  EXPECT_TRUE(c().ChkRev->isChecked());
  EXPECT_EQ(c().Sldrev->value(), 5);
  EXPECT_TRUE(shown(c().ChkRev));
  EXPECT_TRUE(shown(c().LblRev));
  EXPECT_TRUE(state().EqOn) << "the equaliser is switched on with the bands read";
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(PackageSettingsWindow, WithoutACountInTrackTheBoxAfterTheLastTrackIsUnticked) {
  // Neither name is a count-in track. With two tracks at indexes 0 and 1, index 2 is the box the
  // count-in line falls on.
  ASSERT_NO_FATAL_FAILURE(
      makePackage({QStringLiteral("BackingTrack.wav"), QStringLiteral("vocaltrack.wav")}));
  c().CmdMidi->click();
  // Ticked after the save, so the file still holds the count-in value from before and ModMulti has
  // something to undo.
  c().Check1[2]->setEnabled(true);
  c().Check1[2]->setChecked(true);
  ctx().subsystems.settings().ModMulti();
  EXPECT_FALSE(c().Check1[2]->isChecked());
  EXPECT_TRUE(c().Check1[0]->isChecked());
  EXPECT_TRUE(c().Check1[1]->isChecked());
}

TEST_F(SongSettingsWindow, EachNeutralResetShowsItsKindsKeyAndTempoAndZeroesTheEqualiser) {
  const QByteArray wav = localFileName(writeWave(QStringLiteral("eq.wav"), 1.0));
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, wav.constData(), 0, 0, BASS_SAMPLE_FLOAT);
  ASSERT_NE(stream, 0u);
  extraStreams.push_back(stream);
  Controls& k = c();
  // Each set holds one kind's key slider, key label, tempo slider and tempo label. A reset must
  // show its own set and hide the other two.
  const std::vector<QWidget*> midi{k.Vscroll1, k.LblPitch, k.SldTempo, k.LblTempo};
  const std::vector<QWidget*> audio{k.SldMp3[0], k.LblTone, k.SldMp3[1], k.Lbltmp};
  const std::vector<QWidget*> package{k.HscrollTempo, k.LblToneM, k.Hstempo, k.LbltKTM};
  struct Case {
    const char* name;
    void (SongSettings::*reset)();
    const std::vector<QWidget*>* shownSet;
  };
  const Case cases[] = {{"MIDI", &SongSettings::resetMidiNeutral, &midi},
                        {"package", &SongSettings::resetPackageNeutral, &package},
                        {"audio", &SongSettings::resetAudioNeutral, &audio}};
  for (const Case& cs : cases) {
    k.SldMp3[0]->setValue(5);
    k.SldMp3[1]->setValue(-20);
    k.Vscroll1->setValue(4);
    k.SldTempo->setValue(2);
    k.Hstempo->setValue(7);
    k.HscrollTempo->setValue(-6);
    // A new effect for each pass, taken off again at the end of it, so gains left by one reset
    // cannot help the next one pass.
    state().EqFx = BASS_ChannelSetFX(stream, BASS_FX_BFX_PEAKEQ, 0);
    for (int i = 0; i < 7; ++i) {
      // Odd bands moved; even ones at 0 already, their gains set behind the sliders' backs.
      k.SldEq[size_t(i)]->setValue(i % 2 ? i : 0);
      // Every band gets a gain of 6 in the effect itself. A reset that relied on the sliders'
      // change signals would miss bands 0, 2, 4 and 6, whose sliders already stand at 0.
      BASS_BFX_PEAKEQ band{i, 2.5f, 1.0f, 1000.0f, 6.0f, -1};
      BASS_FXSetParameters(state().EqFx, &band);
    }
    state().EqOn = true;
    k.PicEq->show();

    (ctx().subsystems.settings().*cs.reset)();

    // Compares the addresses of the sets, not their contents: the one set named by this case must
    // be visible, and widgets of the others hidden.
    for (const auto* set : {&midi, &audio, &package})
      for (QWidget* w : *set)
        EXPECT_EQ(shown(w), set == cs.shownSet) << cs.name << ": " << qPrintable(w->objectName());
    EXPECT_EQ(k.SldMp3[0]->value(), 0) << cs.name;
    EXPECT_EQ(k.SldMp3[1]->value(), 0) << cs.name;
    EXPECT_EQ(k.Vscroll1->value(), 0) << cs.name;
    // The MIDI tempo is the odd one out: its neutral position is 10, and its label still reads 0%.
    EXPECT_EQ(k.SldTempo->value(), 10) << cs.name;
    EXPECT_EQ(k.Hstempo->value(), 0) << cs.name;
    EXPECT_EQ(k.HscrollTempo->value(), 0) << cs.name;
    EXPECT_EQ(k.LblTone->text(), QStringLiteral("0"));
    EXPECT_EQ(k.Lbltmp->text(), QStringLiteral("0%"));
    EXPECT_EQ(k.LblPitch->text(), QStringLiteral("0"));
    EXPECT_EQ(k.LblTempo->text(), QStringLiteral("0%"));
    EXPECT_EQ(k.LbltKTM->text(), QStringLiteral("0%"));
    EXPECT_EQ(k.LblToneM->text(), QStringLiteral("0"));
    EXPECT_FALSE(state().EqOn) << cs.name;
    EXPECT_FALSE(shown(k.PicEq)) << cs.name;
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(k.SldEq[size_t(i)]->value(), 0) << cs.name << " band " << i;
      BASS_BFX_PEAKEQ band{};
      // lBand is an input to the read and picks the band to be returned, so it has to be set
      // before the call; left at 0, each pass would look at the first band.
      band.lBand = i;
      ASSERT_TRUE(BASS_FXGetParameters(state().EqFx, &band)) << "the effect stays";
      EXPECT_EQ(band.fGain, 0.0f) << cs.name << " band " << i;
    }
    BASS_ChannelRemoveFX(stream, state().EqFx);
  }
}

}  // namespace
}  // namespace quorvel::testing
