#pragma once
// A real frmMain with the core's procedures, in a fresh application folder, with
// scripted dialogs, a pause that does not wait, and an observable program end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "platform/ui/pause.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/core_app.h"

namespace quorvel::testing {

class CoreFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    app.reset();
    BASS_RecordFree();
    BASS_Free();
  }
  void make(LibraryChecks checks = LibraryChecks::real()) {
    AppFolder f;
    f.path = dir.path();
    f.installDir = dir.path();
    app = std::make_unique<CoreApp>(dialogs, pause, f, std::move(checks));
    app->context().endProgram = [this](int code) { ended.push_back(code); };
    // The null device: these tests are about the program, not the sound card.
    app->context().outputDevice = 0;
  }
  PlayerState& state() { return app->context().state; }
  Controls& controls() { return app->window().controls(); }
  AppLifecycle& life() { return app->lifecycle(); }
  QString path(const QString& rel) const { return dir.filePath(rel); }
  void touch(const QString& rel) {
    QDir().mkpath(QFileInfo(path(rel)).path());
    QFile f(path(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(rel);
    f.write("x");
  }

  QTemporaryDir dir;
  ui::ScriptedDialogs dialogs;
  ui::ImmediatePause pause;
  std::vector<int> ended;
  std::unique_ptr<CoreApp> app;
};

}  // namespace quorvel::testing
