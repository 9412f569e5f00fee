#pragma once
// A real frmMain through CoreApp, in a fresh application folder with the GM SoundFont
// as chorium.SF2, scripted dialogs, a pause that does not wait, the null output device,
// and small MIDI files written for the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "context/controls.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/slider.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "smf_writer.h"
#include "testdata.h"

namespace quorvel::testing {

inline const char* kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline QString demoSong() {
  return QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar");
}

class KaraokeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo::exists(kGmSoundFont)) << "GM SoundFont missing";
    ASSERT_TRUE(QFile::link(kGmSoundFont, dir.filePath("chorium.SF2")));
    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    app = std::make_unique<CoreApp>(dialogs, pause, f);
    app->context().endProgram = [this](int code) { ended.push_back(code); };
    app->context().outputDevice = 0;  // the null device plays in real time into nothing
    ASSERT_TRUE(app->start());
    ASSERT_NE(state().SoundFont, 0u);
  }
  void TearDown() override {
    app.reset();
    BASS_RecordFree();
    BASS_Free();
  }

  PlayerState& state() { return app->context().state; }
  Controls& c() { return app->window().controls(); }
  AppContext& ctx() { return app->context(); }
  MidiKaraoke& k() { return app->karaoke(); }

  // Runs window events until `done` holds or `ms` have passed.
  static bool waitFor(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static void runEvents(int ms) {
    waitFor([] { return false; }, ms);
  }

  // Writes a MIDI file into the application folder and returns its path.
  QString writeMidi(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString p = dir.filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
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

  QTemporaryDir dir;
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  std::vector<int> ended;
  std::unique_ptr<CoreApp> app;
};

}  // namespace quorvel::testing
