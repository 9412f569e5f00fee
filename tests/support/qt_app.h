#pragma once
#include <QApplication>

namespace quorvel::testing {

// One QApplication for the whole test program (offscreen platform from the environment).
inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "quorvel_tests_window";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace quorvel::testing
