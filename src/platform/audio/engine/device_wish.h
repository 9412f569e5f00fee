#pragma once
// The devices asked for (empty: the system's default), kept for the output and the capture
// the engine opens, and whether a sound server routes them.
#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <string>
#include <vector>

#include "platform/audio/devices/sound_server.h"

namespace quorvel::audio {

std::string wantedOutput();
void setWantedOutput(const std::string& id);
std::string wantedInput();
void setWantedInput(const std::string& id);

// A sound server answers (asked once and remembered for the process).
bool soundServerRuns();
// The PortAudio device named `id`, else the default output.
PaDeviceIndex outputDeviceFor(const std::string& id);
// A stream opened on a sound server's sink or source by its name, through the ALSA plug-in
// of the server ("pulse:DEVICE=name"): it starts there, with nothing to move.
struct ServerDeviceTarget {
  std::string text;
  PaAlsaStreamInfo alsa{};
};
// Sets `p` to open `id` on the server; false (and `p` untouched) without a server, for the
// default, or for a name the plug-in's syntax cannot carry.
bool pointAtServerDevice(const std::string& id, PaStreamParameters& p, ServerDeviceTarget& target);

// Points this process's newly opened playback (or capture) stream at `id` on the server,
// waiting briefly for it to appear there. False when the server has no such device.
bool routeOurStream(bool playback, const std::string& id);

// The recording inputs, their ids (the server's source names, else the ALSA names) with
// their names; empty before BASS_RecordInit.
std::vector<NamedDevice> recordInputDevices();
// A real output device is open (not the null one).
bool outputIsOpen();

}  // namespace quorvel::audio
