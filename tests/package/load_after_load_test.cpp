// Songs of every kind loaded one after another, each played and changed before the next:
// after each load what the window shows belongs to the new song or is empty.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "package_fixture.h"
#include "platform/ui/picture_box.h"
#include "smf_writer.h"

namespace quorvel::testing {
namespace {

// Loads songs in one window that is kept for the whole test, so anything a load fails to reset is
// still there for the next one to show.
class LoadAfterLoad : public PackageWindow {
 protected:
  // The SoundFont for the MIDI songs has to be in place before the base class sets up the window.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    PackageWindow::SetUp();
  }
  QString file(const QString& name, const std::string& bytes) {
    const QString p = songs.filePath(name);
    EXPECT_TRUE(writeBytes(p, bytes));
    return p;
  }
  // One held note with one lyric. At 600000 microseconds and 480 ticks per quarter note a second
  // has 800 ticks, so 3.0 seconds give a note of 2400 ticks and the length "0:03". Meta event 0x05
  // is a lyric.
  static std::string karaoke(double seconds) {
    Track t;
    t.tempo(0, 600000);
    t.metaAt(0, 0x05, "La ");
    t.noteAt(0, uint32_t(seconds * 800), 60);
    t.end();
    const std::vector<uint8_t> b = smfFile(0, 480, {t});
    return std::string(b.begin(), b.end());
  }
};

TEST_F(LoadAfterLoad, WhatTheWindowShowsBelongsToTheNewSong) {
  Controls& c = controls();
  const QString kpx = package("Canzone.KPX", {{"BackingTrack.MP3", wav(2.0)},
                                              {"vocaltrack.MP3", wav(2.0)},
                                              {"Canzone.txt", facts({"Canzone", "Cantante"})}});
  const QString mid = file("karaoke.mid", karaoke(3.0));
  const QString mp3 = file("backing.mp3", encodeMp3(songs.path(), 2.0));

  // While it plays, each song leaves traces a load must not keep.
  const auto changeEverything = [&] {
    // Each control is moved away from the value checked after a load: the bands from 0 to 5, the
    // tempo from 10 to 12. A control left at its resting value would prove nothing.
    c.Chkequalizer->click();  // the voice equaliser on
    for (Slider* band : c.SldEq) band->setValue(5);
    c.SldTempo->setValue(12);
    c.Hstempo->setValue(5);
    c.SldMp3[1]->setValue(4);
    // Longer than a second, so that the clock has left 00:00.
    runEventsFor(1200);  // the clock and the monitor move
  };
  struct Step {
    const char* what;
    QString file;  // empty: the dialog cancelled
    QString title, length;
    // The one label that may be visible; null after a cancelled dialog, when all three must be
    // hidden.
    QLabel* kind;
    std::function<void()> play, stop;
  };
  const auto playPackage = [&] { c.CmdPlw->click(); };
  const auto stopPackage = [&] { c.CmdStw->click(); };
  const auto playMidi = [&] { QTest::mouseClick(c.Cmd_play, Qt::LeftButton); };
  const auto stopMidi = [&] { QTest::mouseClick(c.Cmd_Stop, Qt::LeftButton); };
  const Step steps[] = {
      {"a package", kpx, "Canzone", "0:02", c.LblKPX, playPackage, stopPackage},
      {"a karaoke song after the package", mid, "karaoke", "0:03", c.LblMidi, playMidi, stopMidi},
      {"an MP3 after the karaoke song", mp3, "backing", "", c.LblMp3, playPackage, stopPackage},
      {"the package after the MP3", kpx, "Canzone", "0:02", c.LblKPX, playPackage, stopPackage},
      {"a karaoke song after the MP3", mid, "karaoke", "0:03", c.LblMidi, playMidi, stopMidi},
      {"the dialog cancelled", {}, "", "", nullptr, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.file.isEmpty()) {
      dialogs.cancelFile();
      // A cancelled dialog has no file to pass to load(), so the button's handler is called
      // directly.
      app->karaoke().loading.CmdCarica_Click();
    } else {
      load(step.file);
    }
    EXPECT_EQ(c.LabelSongLength->text(), step.title);
    EXPECT_EQ(c.lblTime->text(), step.length);
    for (QLabel* kind : {c.LblMidi, c.LblMp3, c.LblKPX})
      EXPECT_EQ(!kind->isHidden(), kind == step.kind) << qPrintable(kind->objectName());
    // Holds after loading a package as well: its facts appear only once it plays, as the check
    // after play() shows.
    for (Label* l : {c.KPXTitle, c.KPXArtista, c.KPXEditore, c.KPXDisco, c.KPXTono}) {
      EXPECT_TRUE(l->isHidden()) << qPrintable(l->objectName());
      EXPECT_EQ(l->text(), "") << qPrintable(l->objectName());
    }
    // A MIDI load is left out, so these boxes are not compared for it.
    if (step.kind != c.LblMidi) {
      for (QLineEdit* box : {c.Title, c.Artist}) EXPECT_EQ(box->text(), "");
    }
    EXPECT_EQ(c.lblBPM->text(), "Bpm: ");
    EXPECT_EQ(c.lblM->text() + ":" + c.lblS->text(), "00:00");
    EXPECT_EQ(c.Sldposition->value(), 0);
    EXPECT_FALSE(state().EqOn);
    EXPECT_TRUE(c.PicEq->isHidden());
    EXPECT_EQ(c.Chkequalizer->text(), "EQ/ON");
    for (Slider* band : c.SldEq) EXPECT_EQ(band->value(), 0);
    // 10 is the slider's neutral position, shown as 0%.
    EXPECT_EQ(c.SldTempo->value(), 10);
    EXPECT_EQ(c.LblTempo->text(), "0%");
    EXPECT_EQ(c.Hstempo->value(), 0);
    EXPECT_EQ(c.LbltKTM->text(), "0%");
    EXPECT_EQ(c.SldMp3[1]->value(), 0);
    EXPECT_EQ(c.Lbltmp->text(), "0%");
    // The cancelled step has an empty play function, and calling it would throw.
    if (!step.play) continue;
    step.play();
    if (step.kind == c.LblKPX) {
      EXPECT_EQ(c.KPXArtista->text().trimmed(), "Cantante");
    }
    // Done while the song plays; the next turn's load then has to clear these traces.
    changeEverything();
    step.stop();
  }
}

}  // namespace
}  // namespace quorvel::testing
