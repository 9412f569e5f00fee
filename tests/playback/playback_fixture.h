#pragma once
// A real frmMain as CoreApp wires it (audio songs, MIDI transport, load button), on the audio
// layer's null device, in a fresh application folder, with scripted dialogs and a pause that does
// not wait.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "context/controls.h"
#include "lyrics/lyrics_display.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/slider.h"
#include "playback/audio_transport.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "song_files.h"

namespace quorvel::testing {

class PlaybackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    app = std::make_unique<CoreApp>(dialogs, pause, f);
    app->context().endProgram = [this](int code) { ended.push_back(code); };
    app->context().outputDevice = 0;  // the null device: real time, no sound card needed
    ASSERT_TRUE(app->start());
    audio = &app->audio();
    display = &app->karaoke().display;
    app->karaoke().notifications.setEndWaitMs(50);
  }
  void TearDown() override {
    app.reset();
    BASS_RecordFree();
    BASS_Free();
  }

  // "LOAD FILE" with `file` chosen in the dialog.
  void load(const QString& file) {
    dialogs.chooseFile(file);
    app->karaoke().loading.CmdCarica_Click();
  }

  // Runs window events until `done` holds; false on timeout.
  static bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      QThread::usleep(200);
    }
    return true;
  }
  static void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
  }

  double heardSeconds() {
    const HSTREAM ch = state().PlayChannel;
    return BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE));
  }

  QString path(const QString& name) const { return dir.filePath(name); }
  PlayerState& state() { return app->context().state; }
  Controls& controls() { return app->window().controls(); }
  AudioTransport& transport() { return audio->transport; }

  QTemporaryDir dir;
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  std::vector<int> ended;
  std::unique_ptr<CoreApp> app;
  AudioPlayback* audio = nullptr;
  LyricsDisplay* display = nullptr;
};

}  // namespace quorvel::testing
