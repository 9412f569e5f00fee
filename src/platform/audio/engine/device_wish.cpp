/*
 * Keeps the wanted output and input ids under one mutex and turns an id into a device for a
 * stream. Without a sound server, an output id is matched against PortAudio's device names. With
 * one, pointAtServerDevice prepares the parameters before opening, while routeOurStream moves
 * streams already started.
 */
#include "platform/audio/engine/device_wish.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/devices/sound_server.h"

namespace quorvel::audio {

namespace {

struct Wishes {
  std::mutex m;
  std::string output, input;
};
Wishes& wishes() {
  // Never deleted, so threads still running at process exit can lock the mutex.
  static Wishes* w = new Wishes;
  return *w;
}

}  // namespace

std::string wantedOutput() {
  std::lock_guard lk(wishes().m);
  return wishes().output;
}
void setWantedOutput(const std::string& id) {
  std::lock_guard lk(wishes().m);
  wishes().output = id;
}
std::string wantedInput() {
  std::lock_guard lk(wishes().m);
  return wishes().input;
}
void setWantedInput(const std::string& id) {
  std::lock_guard lk(wishes().m);
  wishes().input = id;
}

bool soundServerRuns() {
  static const bool runs = serverDevices().has_value();
  return runs;
}

PaDeviceIndex outputDeviceFor(const std::string& id) {
  if (!id.empty() && !soundServerRuns())
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info && info->maxOutputChannels >= 2 && info->name && id == info->name) return i;
    }
  return Pa_GetDefaultOutputDevice();
}

bool pointAtServerDevice(const std::string& id, PaStreamParameters& p, ServerDeviceTarget& target) {
  if (id.empty() || !soundServerRuns()) return false;
  // The id goes unquoted into the device string, so "my sink" is refused for its space.
  if (id.find_first_of("'\"\\{}[],=$ \t\r\n") != std::string::npos) return false;
  target.text = "pulse:DEVICE=" + id;
  PaAlsa_InitializeStreamInfo(&target.alsa);
  // Borrowed pointer: `target` must stay alive and unmoved until the stream is opened.
  target.alsa.deviceString = target.text.c_str();
  p.device = paUseHostApiSpecificDeviceSpecification;
  p.hostApiSpecificStreamInfo = &target.alsa;
  return true;
}

bool routeOurStream(bool playback, const std::string& id) {
  if (id.empty() || !soundServerRuns()) return true;
  // The ALSA plug-in connects its stream to the server a moment after it starts.
  for (int attempt = 0; attempt < 25; ++attempt) {
    const int moved = moveOurStreams(playback, id);
    if (moved < 0) return false;
    if (moved > 0) return true;
    // Zero moved means retry: 25 sleeps of 20 ms block the caller for about 500 ms at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace quorvel::audio
