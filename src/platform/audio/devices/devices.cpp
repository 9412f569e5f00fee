/*
 * Lists the audio devices and applies a choice among them, with outputs taken from the sound
 * server if it answers and from PortAudio if not. A choice is checked against a freshly read list,
 * recorded as the wanted device, and then applied to the open output stream or the BASS recording
 * input. Preferences are recorded without the check or the last step.
 */
#include "platform/audio/devices/devices.h"

#include <portaudio.h>

#include <algorithm>

#include "platform/audio/engine/device_wish.h"
#include "platform/audio/engine/engine.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio {

namespace {

bool listed(const std::vector<NamedDevice>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const NamedDevice& d) { return d.id == id; });
}

std::vector<NamedDevice> alsaOutputs() {
  std::vector<NamedDevice> out;
  if (!paInitQuiet()) return out;
  for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info && info->maxOutputChannels >= 2 && info->name) out.push_back({info->name, info->name});
  }
  return out;
}

}  // namespace

DeviceChoices listDeviceChoices() {
  DeviceChoices c;
  if (const auto server = serverDevices()) {
    c.soundServer = true;
    c.outputs = server->sinks;
  } else {
    c.outputs = alsaOutputs();
  }
  c.inputs = recordInputDevices();
  return c;
}

bool chooseOutputDevice(const std::string& id) {
  const auto server = soundServerRuns() ? serverDevices() : std::nullopt;
  // Checked before the wish is recorded, so an unknown id changes nothing. The empty id stands for
  // the default and needs no entry in the list.
  if (!id.empty() && !listed(server ? server->sinks : alsaOutputs(), id)) return false;
  setWantedOutput(id);
  // A playing stream follows at once; without a server the next opening takes it.
  if (server && outputIsOpen()) routeOurStream(true, id.empty() ? server->defaultSink : id);
  return true;
}

int chooseInputDevice(const std::string& id) {
  const std::vector<NamedDevice> inputs = recordInputDevices();
  const auto at =
      std::find_if(inputs.begin(), inputs.end(), [&](const NamedDevice& d) { return d.id == id; });
  if (at == inputs.end()) return -1;
  // The place in the list is used as the BASS input number, so the list must keep the recording
  // layer's order.
  const int index = static_cast<int>(at - inputs.begin());
  setWantedInput(id);
  // A volume of -1 leaves the input's level as it is.
  BASS_RecordSetInput(index, BASS_INPUT_ON, -1.0f);
  return index;
}

void preferDevices(const std::string& output, const std::string& input) {
  setWantedOutput(output);
  setWantedInput(input);
}

std::string chosenOutputDevice() {
  return wantedOutput();
}
std::string chosenInputDevice() {
  return wantedInput();
}

std::string outputDeviceInUse() {
  return deviceOfOurStreams(true);
}
std::string inputDeviceInUse() {
  return deviceOfOurStreams(false);
}

}  // namespace quorvel::audio
