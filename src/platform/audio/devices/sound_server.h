#pragma once
// The desktop's sound server (PulseAudio, or PipeWire's PulseAudio service) through
// libpulse: its sinks and sources by name, and this process's streams moved between them.
// Every call connects, asks and disconnects; none waits more than about a second.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::audio {

struct NamedDevice {
  std::string id;           // the server's or ALSA's name, what a choice stores
  std::string description;  // what a person reads
};

struct ServerDevices {
  std::vector<NamedDevice> sinks;
  std::vector<NamedDevice> sources;  // monitors of the sinks among them
  std::string defaultSink, defaultSource;
};

// Empty when no server answers.
std::optional<ServerDevices> serverDevices();

// Moves this process's playback (or capture) streams to the named sink (or source).
// Returns how many were moved, or -1 when the server or the device is not there.
int moveOurStreams(bool playback, const std::string& device);

// The sink (or source) this process's first playback (or capture) stream is on; empty when
// it has none or no server answers.
std::string deviceOfOurStreams(bool playback);

// A thread that waits for sinks and sources to be removed and then raises `changed`.
// It sleeps on the server's socket: no wake-ups while nothing changes.
class DeviceWatch {
 public:
  DeviceWatch();
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  bool running() const { return loop_ != nullptr; }
  // True once after each removal.
  bool takeChange() { return changed_.exchange(false); }

 private:
  void* loop_ = nullptr;
  void* context_ = nullptr;
  std::atomic<bool> changed_{false};
};

}  // namespace quorvel::audio
