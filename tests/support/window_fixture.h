#pragma once
// The player's window objects as main() builds them (CoreApp), for tests: a fresh
// application folder, the null output device, an observable program end, and scripted
// dialogs with a pause that does not wait unless a suite hands in its own.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/pause.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/core_app.h"
#include "shell/song_loading.h"
#include "window/context/controls.h"
#include "window/playback/audio_transport.h"

namespace quorvel::testing {

inline const char* const kGmSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The demo karaoke song shipped with the sources.
QString demoSong();

class WindowFixture : public ::testing::Test {
 public:
  // Runs window events until `done` holds; false when `ms` pass first.
  static bool runEventsUntil(const std::function<bool()>& done, int ms);
  static void runEventsFor(int ms);

 protected:
  void TearDown() override;

  // Builds the window objects in `dir` (or in `folder`), not yet started.
  void make(LibraryChecks checks = LibraryChecks::real());
  void make(const AppFolder& folder, LibraryChecks checks = LibraryChecks::real());
  // Builds them and runs start-up, which must leave the window up.
  void start();
  // The GM SoundFont as the application folder's chorium.SF2.
  void addSoundFont();

  QString path(const QString& rel) const { return dir.filePath(rel); }
  PlayerState& state() { return app->context().state; }
  Controls& controls() { return app->window().controls(); }
  AppContext& ctx() { return app->context(); }
  AppLifecycle& life() { return app->lifecycle(); }

  QTemporaryDir dir;  // the application folder
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  // What the window is built with: the scripted ones above unless a suite sets others.
  ui::Dialogs* useDialogs = &dialogs;
  ui::Pause* usePause = &pause;
  int outputDevice = 0;  // the null device: real time, no sound card
  // Off for the run unless a suite turns it on (the options file left alone), so the levels
  // other suites expect are the sliders' own and no song is measured beside them.
  bool normaliseLoudness = false;
  std::vector<int> ended;
  // The program's ending with its exit codes noted in `ended` instead of leaving.
  struct NotedEnding : StandardEnding {
    NotedEnding(const AppContext& c, std::vector<int>& e) : StandardEnding(c), codes(e) {}
    void endProgram(int code) override { codes.push_back(code); }
    std::vector<int>& codes;
  };
  std::unique_ptr<NotedEnding> ending;
  std::unique_ptr<CoreApp> app;
};

}  // namespace quorvel::testing
