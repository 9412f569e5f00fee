#pragma once
// What the program removes when SIGINT, SIGTERM or SIGHUP ends it: the temporary files and
// folders registered while they exist. The handler only wakes a thread of its own through
// a pipe; that thread removes them and then lets the signal do what it did before.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace quorvel {

enum class TemporaryKind { File, Folder };

// Registers `path` (an encoded name) to be removed on those signals while the object
// lives; going, it only unregisters. Once a signal is being handled, registering and
// unregistering wait for the end of the program, so the work stops where it stands.
class RemovedOnSignal {
 public:
  RemovedOnSignal() = default;
  RemovedOnSignal(const QByteArray& path, TemporaryKind kind);
  ~RemovedOnSignal();
  RemovedOnSignal(RemovedOnSignal&& other) noexcept;
  RemovedOnSignal& operator=(RemovedOnSignal&& other) noexcept;
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  void release();

 private:
  long id_ = 0;
};

// A folder of its own in the system's temporary folder, as QTemporaryDir names it, removed
// with all it holds when the object goes or one of those signals ends the program.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  QString errorString() const { return dir_.errorString(); }

 private:
  QTemporaryDir dir_;
  RemovedOnSignal guard_;
};

// Installs the handlers for SIGINT, SIGTERM and SIGHUP and starts the clean-up thread;
// signals set to be ignored stay so. Call once, early in main; a forked child gets the
// actions that were there before.
void installSignalCleanup();

// Whether installSignalCleanup has its thread waiting.
bool signalCleanupInstalled();

// Run on the clean-up thread before the registered paths go (what the window must save
// first), in the order added, while the other threads go on.
void addSignalCleanupTask(std::function<void()> task);

// Removes a file, or a folder with all it holds, without following links; false when
// something of it is still there.
bool removeTemporary(const QByteArray& path, TemporaryKind kind);

}  // namespace quorvel
