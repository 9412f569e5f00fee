#pragma once
// The player as main() builds it (CoreApp) in a fresh application folder with the GM
// SoundFont, driven by a Person. The dialogs are the real ones on a display (journeys under
// Xvfb) or scripted ones (the hit-test check, offscreen).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "context/controls.h"
#include "id3_builder.h"
#include "person.h"
#include "platform/ui/pause.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/core_app.h"
#include "smf_writer.h"
#include "song_files.h"

namespace quorvel::testing {

inline const char* kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline QString demoSong() {
  return QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar");
}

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

class WindowFixture : public ::testing::Test {
 protected:
  // `realDialogs`: the window's own file dialog and message boxes; else scripted answers.
  void startPlayer(bool realDialogs, int outputDevice = 0) {
    ASSERT_TRUE(QFileInfo::exists(kGmSoundFont)) << "GM SoundFont missing";
    ASSERT_TRUE(QFile::link(kGmSoundFont, dir.filePath("chorium.SF2")));
    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    ui::Dialogs& d = realDialogs ? static_cast<ui::Dialogs&>(qtDialogs) : scripted;
    ui::Pause& p = realDialogs ? static_cast<ui::Pause&>(qtPause) : immediate;
    app = std::make_unique<CoreApp>(d, p, f);
    app->context().endProgram = [this](int code) { ended.push_back(code); };
    app->context().outputDevice = outputDevice;
    ASSERT_TRUE(app->start());
    qtDialogs.setParent(&app->window());
    app->window().activateWindow();
    person = std::make_unique<Person>(&app->window());
    ASSERT_TRUE(
        Person::waitFor([this] { return app->window().windowHandle()->isExposed(); }, 5000));
  }
  void TearDown() override {
    person.reset();
    app.reset();
    BASS_RecordFree();
    BASS_Free();
  }

  QString writeFile(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString p = songs.filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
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
    writeBytes(p, id3::syltTag(syl) + audio);
    return p;
  }

  // "LOAD FILE" pressed by the person, `file` chosen in the scripted dialog.
  void loadWithScriptedDialog(const QString& file) {
    scripted.chooseFile(file);
    person->click(c().CmdCarica);
    Person::wait(50);
  }

  PlayerState& state() { return app->context().state; }
  Controls& c() { return app->window().controls(); }

  QTemporaryDir dir;    // the application folder
  QTemporaryDir songs;  // the user's songs
  ui::ScriptedDialogs scripted;
  ui::ImmediatePause immediate;
  ui::QtDialogs qtDialogs;
  ui::QtPause qtPause;
  std::vector<int> ended;
  std::unique_ptr<CoreApp> app;
  std::unique_ptr<Person> person;
};

}  // namespace quorvel::testing
