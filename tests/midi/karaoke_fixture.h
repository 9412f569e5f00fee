#pragma once
// The window objects for MIDI songs: started with the GM SoundFont as chorium.SF2, small
// MIDI files written for the test, and LOAD FILE clicked with the scripted dialog's choice.
#include <QTest>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "smf_writer.h"
#include "song_files.h"
#include "testdata.h"
#include "window_fixture.h"

namespace quorvel::testing {

class KaraokeFixture : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());  // the SoundFont loads with the first MIDI song
  }

  Controls& c() { return controls(); }
  MidiKaraoke& k() { return app->karaoke(); }

  // Writes a MIDI file into the application folder and returns its path.
  QString writeMidi(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString p = path(name);
    EXPECT_TRUE(writeBytes(p, asString(bytes))) << qPrintable(p);
    return p;
  }

  // Format 0, 480 ticks per quarter, 120 beats per minute (960 ticks a second): a note
  // on channel 0 and lyric syllables every half second, `seconds` long.
  static std::vector<uint8_t> songOf(double seconds, int syllables = 6) {
    Track t;
    t.tempo(0, 500000);
    t.ev(0, {0xC0, 0});
    const uint32_t total = uint32_t(seconds * 960);
    uint32_t at = 0;
    for (int i = 0; i < syllables && i * 480u < total; ++i) {
      const uint32_t tick = uint32_t(i) * 480;
      t.meta(tick - at, 0x05, (i % 3 == 0 ? "\\La" : "la") + std::to_string(i) + " ");
      at = tick;
    }
    t.ev(0, {0x90, 60, 90});
    t.ev(total - at, {0x80, 60, 0});
    t.end();
    return smfFile(0, 480, {t});
  }

  void loadSong(const QString& path) {
    dialogs.chooseFile(path);
    QTest::mouseClick(c().CmdCarica, Qt::LeftButton);
  }
};

}  // namespace quorvel::testing
