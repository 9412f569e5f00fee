#pragma once
// The program's waits and its "let pending window events run", as a service so tests do not
// sleep.
#include <functional>
#include <vector>

namespace quorvel::ui {

class Pause {
 public:
  virtual ~Pause() = default;
  // Waits `ms` milliseconds. Window events keep running meanwhile, so timers tick and the
  // window repaints.
  virtual void wait(int ms) = 0;
  // Runs the window events that are pending now, then returns.
  virtual void doEvents() = 0;
};

class QtPause final : public Pause {
 public:
  void wait(int ms) override;
  void doEvents() override;
};

// For tests: records the waits and returns at once. doEvents still runs pending events unless
// switched off, because handlers rely on it for repaints and queued signals.
class ImmediatePause final : public Pause {
 public:
  void wait(int ms) override;
  void doEvents() override;

  bool runEvents = true;
  std::function<void(int ms)> onWait;  // called for every wait, e.g. to advance a test clock

  const std::vector<int>& waits() const { return waits_; }
  long long totalWaitMs() const;
  int doEventsCalls() const { return doEventsCalls_; }

 private:
  std::vector<int> waits_;
  int doEventsCalls_ = 0;
};

}  // namespace quorvel::ui
