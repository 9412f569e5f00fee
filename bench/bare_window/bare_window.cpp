// The floor the player's start-up is measured against: a Qt main window of the player's
// size with a menu bar and nothing else, shown, then quit as `quorvel --quit-after-show`
// does (it prints "shown <ns since the epoch>").
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("File"));
  auto* central = new QWidget;
  central->setFixedSize(1064, 713);
  window.setCentralWidget(central);
  window.show();
  QTimer::singleShot(0, &app, [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "shown %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  return app.exec();
}
