#pragma once
// One QApplication for the whole test program (offscreen), made before any test runs.
#include <gtest/gtest.h>

#include <QApplication>

namespace quorvel::testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QApplication::instance()) {
      static int argc = 1;
      static char name[] = "quorvel_tests_app";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
    }
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

}  // namespace quorvel::testing
