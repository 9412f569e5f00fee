#pragma once
// The window objects for the start-up, folder and shutdown tests, with files planted in
// the application folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "window_fixture.h"

namespace quorvel::testing {

class CoreFixture : public WindowFixture {
 protected:
  void touch(const QString& rel) {
    QDir().mkpath(QFileInfo(path(rel)).path());
    QFile f(path(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(rel);
    f.write("x");
  }
};

}  // namespace quorvel::testing
