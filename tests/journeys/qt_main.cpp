// One QApplication for the test program; the platform comes from the environment
// (offscreen for the hit-test check, xcb on Xvfb for the journeys).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#ifdef QUORVEL_SPLIT_MONITORS
#include "split_monitors.h"
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QUORVEL_SPLIT_MONITORS
  // Before Qt connects: it reads the screens once.
  if (const QByteArray layout = qgetenv("QUORVEL_TEST_MONITORS"); !layout.isEmpty()) {
    std::string why;
    if (!quorvel::testing::splitIntoMonitors(layout.toStdString(), &why))
      std::fprintf(stderr, "one screen only: %s\n", why.c_str());
  }
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
