#pragma once
// The program's waits and its "let pending window events run", as a service so tests do not
// sleep.
#include <QString>
#include <functional>
#include <memory>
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

  // Between beginBusy and endBusy the program does work the window waits for (a take
  // being finished, an encoding, a mixdown, a package being built): the waits and
  // doEvents run meanwhile, but input to the program's windows is refused, so nothing can
  // pull the work's files away. A modal progress says `what` and how far it got; a box
  // opened meanwhile still takes its answer. Pairs nest; the outermost one counts.
  virtual void beginBusy(const QString& what) { (void)what; }
  virtual void busyProgress(int percent) { (void)percent; }
  virtual void endBusy() {}
};

// The window held busy for a scope.
class Busy {
 public:
  Busy(Pause& pause, const QString& what) : pause_(pause) { pause_.beginBusy(what); }
  ~Busy() { pause_.endBusy(); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  void progress(int percent) { pause_.busyProgress(percent); }

 private:
  Pause& pause_;
};

class BusyWindow;

class QtPause final : public Pause {
 public:
  QtPause();
  ~QtPause() override;
  void wait(int ms) override;
  void doEvents() override;
  void beginBusy(const QString& what) override;
  void busyProgress(int percent) override;
  void endBusy() override;

 private:
  std::unique_ptr<BusyWindow> busy_;
  int depth_ = 0;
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

  struct BusySpan {
    QString what;
    std::vector<int> progress;
    bool ended = false;
  };
  void beginBusy(const QString& what) override;
  void busyProgress(int percent) override;
  void endBusy() override;
  // The outermost busy spans, in order.
  const std::vector<BusySpan>& busySpans() const { return spans_; }
  bool busy() const { return depth_ > 0; }

 private:
  std::vector<BusySpan> spans_;
  int depth_ = 0;
  std::vector<int> waits_;
  int doEventsCalls_ = 0;
};

}  // namespace quorvel::ui
