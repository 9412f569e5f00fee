#pragma once
// File access and records shared by the MIDI calls; free of the engine, so tests and
// tools can open songs the way BASS_MIDI_StreamCreateFile does.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/midi/smf.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio::midi {

// Largest file taken for a MIDI song; anything bigger is not one.
constexpr uint64_t kMaxMidiFileBytes = 64ull << 20;

// A file name as the API receives it: the bytes of the name, or wchar_t with BASS_UNICODE
// (bytes that are not UTF-8 escaped as common/input_file.h does).
std::string pathFromApi(const void* file, DWORD flags);

// Reads the bytes BASS_MIDI_StreamCreateFile works on (a file, or memory with mem).
// Returns BASS_OK or the error code.
int loadMidiBytes(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags,
                  std::vector<uint8_t>& out);

void markRecord(const Mark& m, bool ticks, DWORD bytesPerFrame, BASS_MIDI_MARK& out);

}  // namespace quorvel::audio::midi
