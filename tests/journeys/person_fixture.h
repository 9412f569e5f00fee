#pragma once
// The player as main() builds it, with the GM SoundFont, driven by a Person. The dialogs
// are the real ones on a display (journeys under Xvfb) or scripted ones (the hit-test
// check, offscreen).
#include <QWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "id3_builder.h"
#include "person.h"
#include "platform/ui/button.h"
#include "platform/ui/qt_dialogs.h"
#include "smf_writer.h"
#include "song_files.h"
#include "window_fixture.h"

namespace quorvel::testing {

// Format 0, 120 beats per minute: a tune on channel 0 and a lyric syllable every half
// second over two lines, `seconds` long.
inline std::vector<uint8_t> shortKaraoke(double seconds) {
  Track t;
  t.tempo(0, 500000);
  t.ev(0, {0xC0, 0});
  const uint32_t total = uint32_t(seconds * 960);
  const char* words[] = {"\\Twin", "kle ", "twin", "kle ", "/lit", "tle ", "star ", "how "};
  uint32_t at = 0;
  for (int i = 0; i < 8 && uint32_t(i) * 480 < total; ++i) {
    const uint32_t tick = uint32_t(i) * 480;
    t.meta(tick - at, 0x05, words[i]);
    t.ev(0, {0x90, uint8_t(60 + i), 90});
    t.ev(400, {0x80, uint8_t(60 + i), 0});
    at = tick + 400;
  }
  t.ev(total > at ? total - at : 0, {0xB0, 7, 100});
  t.end();
  return smfFile(0, 480, {t});
}

class PersonFixture : public WindowFixture {
 protected:
  // `realDialogs`: the window's own file dialog and message boxes; else scripted answers.
  void startPlayer(bool realDialogs, int device = 0) {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    if (realDialogs) {
      useDialogs = &qtDialogs;
      usePause = &qtPause;
    }
    outputDevice = device;
    ASSERT_NO_FATAL_FAILURE(start());
    qtDialogs.setParent(&app->window());
    app->window().activateWindow();
    person = std::make_unique<Person>(&app->window());
    ASSERT_TRUE(
        Person::waitFor([this] { return app->window().windowHandle()->isExposed(); }, 5000));
  }
  void TearDown() override {
    person.reset();
    WindowFixture::TearDown();
  }

  // Writes a song into the user's songs folder and returns its path.
  QString writeFile(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString p = songs.filePath(name);
    EXPECT_TRUE(writeBytes(p, asString(bytes))) << qPrintable(p);
    return p;
  }
  // An MP3 backing of `seconds` with a synchronised-lyrics frame, a syllable every 0.4 s.
  QString writeSyltMp3(const QString& name, double seconds) {
    std::vector<std::pair<std::string, uint32_t>> syl;
    const char* words[] = {"Sing ", "a ", "song ", "of ", "six", "pence "};
    for (uint32_t i = 0; i < 6; ++i) syl.push_back({words[i], 300 + i * 400});
    const std::string audio = encodeMp3(songs.path(), seconds, clickTrack(120));
    EXPECT_FALSE(audio.empty()) << "lame failed";
    const QString p = songs.filePath(name);
    EXPECT_TRUE(writeBytes(p, id3::syltTag(syl) + audio)) << qPrintable(p);
    return p;
  }

  // "LOAD FILE" pressed by the person, `file` chosen in the scripted dialog.
  void loadWithScriptedDialog(const QString& file) {
    dialogs.chooseFile(file);
    person->click(c().CmdCarica);
    Person::wait(50);
  }

  Controls& c() { return controls(); }

  QTemporaryDir songs;  // the user's songs
  ui::QtDialogs qtDialogs;
  ui::QtPause qtPause;
  std::unique_ptr<Person> person;
};

}  // namespace quorvel::testing
