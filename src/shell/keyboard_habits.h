#pragma once
// The keys a desktop player answers to: Ctrl+O loads, Space plays and pauses, Esc stops a
// playing song, Ctrl+P prints. Each presses the button a person would press, and only when
// that button could be pressed, so a key never does what the window would refuse. Ctrl+O and
// Ctrl+P also have entries in "&File", hidden until a language names them.
#include <QObject>

namespace quorvel {

struct AppContext;

class KeyboardHabits final : public QObject {
 public:
  explicit KeyboardHabits(AppContext& ctx);
  void connectSignals();

  void openSong();
  void playOrPause();
  void stopSong();
  void printLyrics();

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
