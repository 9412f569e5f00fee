/*
 * Builds the application objects in a temporary or given folder, plugs in an ending that notes
 * exit codes, and pumps Qt events from the test's own code. start() runs make() and then start-up;
 * TearDown drops the objects before it frees BASS.
 */
#include "window_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "window/loudness/normalisation.h"

namespace quorvel::testing {

QString demoSong() {
  return QStringLiteral(QUORVEL_SOURCE_DIR "/data/demo/Fra_Martino.kar");
}

bool WindowFixture::runEventsUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    // The condition is tested before the time, so one that already holds succeeds even with `ms`
    // at 0.
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QThread::usleep(200);
  }
  return true;
}

void WindowFixture::runEventsFor(int ms) {
  runEventsUntil([] { return false; }, ms);
}

void WindowFixture::TearDown() {
  // Unplugged while the context still exists; `app` is null when a test never called make().
  if (app) app->context().plugEnding(nullptr);
  app.reset();
  BASS_RecordFree();
  BASS_Free();
}

void WindowFixture::make(LibraryChecks checks) {
  AppFolder f;
  f.path = dir.path();
  f.installDir = dir.path();
  make(f, std::move(checks));
}

void WindowFixture::make(const AppFolder& folder, LibraryChecks checks) {
  app = std::make_unique<CoreApp>(*useDialogs, *usePause, folder, std::move(checks));
  ending = std::make_unique<NotedEnding>(app->context(), ended);
  app->context().plugEnding(ending.get());
  app->context().outputDevice = outputDevice;
  if (!normaliseLoudness) app->normalisation().setOn(false);
}

void WindowFixture::start() {
  ASSERT_TRUE(dir.isValid());
  make();
  ASSERT_TRUE(app->start()) << "start-up ended the program";
}

void WindowFixture::addSoundFont() {
  ASSERT_TRUE(QFileInfo::exists(kGmSoundFont)) << "GM SoundFont missing";
  ASSERT_TRUE(QFile::link(kGmSoundFont, dir.filePath("chorium.SF2")));
}

}  // namespace quorvel::testing
