#pragma once
// Entries that are not plain files, for the tests of what the program reads and deletes:
// FIFOs, sparse large files, names that are not UTF-8, and a guard that frees a reader
// stuck on a FIFO so a fault fails the test instead of hanging it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "common/input_file.h"

namespace quorvel::testing {

inline bool makeFifo(const QString& path) {
  return ::mkfifo(localFileName(path).constData(), 0600) == 0;
}

inline bool makeLink(const QString& target, const QString& link) {
  return ::symlink(localFileName(target).constData(), localFileName(link).constData()) == 0;
}

// Writes `bytes` to a file named by the name's own bytes (QFile cannot make a name that
// is not UTF-8).
inline bool writeRaw(const QString& path, const std::string& bytes) {
  const int fd = ::open(localFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  return ::close(fd) == 0 && ok;
}

// Deletes the entries of `dir` that are not folders, whatever their names' bytes: a
// QTemporaryDir cannot remove a name that is not UTF-8.
inline void removeRawEntries(const QString& dir) {
  if (DIR* d = ::opendir(localFileName(dir).constData())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_type != DT_DIR) ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
  }
}

// A file of `size` bytes holding `head` at its start and `tail` at its end, the rest a
// hole: large files cost no disk.
inline bool writeSparse(const QString& path, qint64 size, const std::string& head = {},
                        const std::string& tail = {}) {
  const int fd = ::open(localFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, size) == 0;
  ok = ok && ::pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size());
  ok = ok && ::pwrite(fd, tail.data(), tail.size(), off_t(size - qint64(tail.size()))) ==
                 ssize_t(tail.size());
  return ::close(fd) == 0 && ok;
}

// While alive, watches the FIFO `path`: when whatever is tested is still waiting on it
// after `limit`, the guard opens and closes its writing end, which lets the reader go on
// (to an empty read), and fired() says so.
class FifoGuard {
 public:
  explicit FifoGuard(QString path, std::chrono::milliseconds limit = std::chrono::seconds(5))
      : path_(localFileName(path)), thread_([this, limit] { watch(limit); }) {}
  ~FifoGuard() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  void watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
    struct stat st {};
    if (::stat(path_.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    // O_NONBLOCK: the open succeeds only when a reader waits, so nothing else is freed.
    while (!done_) {
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        fired_ = true;
        ::close(fd);
      }
      cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
    }
  }

  QByteArray path_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace quorvel::testing
