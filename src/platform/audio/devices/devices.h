#pragma once
// Choosing the output and the input: the sinks and sources of the sound server by name when
// one runs, the ALSA devices otherwise. An empty id is the system's default.
#include <string>
#include <vector>

#include "platform/audio/devices/sound_server.h"

namespace quorvel::audio {

struct DeviceChoices {
  bool soundServer = false;
  std::vector<NamedDevice> outputs;
  std::vector<NamedDevice> inputs;  // in the order of the recording inputs (BASS_RecordGetInput)
};

// The inputs are those of the recording layer, so BASS_RecordInit comes first.
DeviceChoices listDeviceChoices();

// From now on the output plays into `id`: at once with a sound server, from the next
// BASS_Init otherwise. False, and nothing changed, when no such device is there.
bool chooseOutputDevice(const std::string& id);
// The recording input of that id is switched on (the capture moves to it at once). Returns its
// input index, or -1 (nothing changed) when there is none.
int chooseInputDevice(const std::string& id);

// The devices to open at BASS_Init and BASS_RecordInit, unchecked: an id not found there
// leaves the default in use (see outputDeviceInUse and the recording inputs).
void preferDevices(const std::string& output, const std::string& input);

std::string chosenOutputDevice();
std::string chosenInputDevice();

// Where this process's streams are now, as the sound server says; empty without a server or
// without a stream.
std::string outputDeviceInUse();
std::string inputDeviceInUse();

}  // namespace quorvel::audio
