// The engine calls of the public API: init and free, configuration, errors, master volume.
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/audio/engine/output.h"
#include "platform/audio/engine/registry.h"
#include "platform/audio/engine/render.h"
#include "platform/audio/engine/shims.h"
#include "platform/audio/engine/syncs.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio {
namespace {
// One value per thread, so a failing call on one thread does not change what another reads through
// BASS_ErrorGetCode.
thread_local int tError = BASS_OK;
}  // namespace

int lastError() {
  return tError;
}
void setError(int code) {
  tError = code;
}

}  // namespace quorvel::audio

using namespace quorvel::audio;

BOOL BASS_Init(int device, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  OutputState& e = outputState();
  std::lock_guard lk(e.devMutex);
  if (e.inited) return fail(BASS_ERROR_ALREADY);
  if (device < -1 || device > 1) return fail(BASS_ERROR_DEVICE);
  auto* o = new Output;
  // If the device cannot be opened, a null output takes its place and the call still succeeds.
  if (!openOutput(device, o)) startNullOutput(o);
  // The output is stored before the update thread and the sync dispatch start, so both find it in
  // place.
  e.out = o;
  e.device = device;
  e.inited = true;
  startUpdateThread();
  startSyncDispatch();
  return ok();
}

BOOL BASS_Free() {
  OutputState& e = outputState();
  {
    std::lock_guard lk(e.devMutex);
    if (!e.inited) return fail(BASS_ERROR_INIT);
  }
  // Free every channel first so encoders are finalised and syncs stop.
  std::vector<DWORD> handles;
  {
    std::lock_guard lk(registry().m);
    // Handles are collected first and freed after the registry's mutex is released, so the map is
    // not changed while it is being walked. Recordings are left out and survive this call.
    for (auto& [h, c] : registry().channels)
      if (!c->isRecord) handles.push_back(h);
  }
  for (DWORD h : handles) freeChannel(h);
  std::lock_guard lk(e.devMutex);
  // Both threads are stopped before the output is closed and deleted, so neither can still be
  // using it.
  stopUpdateThread();
  stopSyncDispatch();
  Output* o = e.out;
  // Counted on the device side, told here: never from the audio threads.
  if (const uint64_t n = o ? o->underruns.load() : 0)
    std::fprintf(stderr, "audio: the device ran out of sound %llu times (a busy machine)\n",
                 static_cast<unsigned long long>(n));
  closeOutput(o);
  e.out = nullptr;
  delete o;
  e.inited = false;
  // The master volume goes back to full, so a later BASS_Init does not inherit the old setting.
  e.masterVolume.store(1.0f);
  return ok();
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
  if (option != BASS_CONFIG_FLOATDSP) return fail(BASS_ERROR_ILLTYPE);
  setFloatDsp(value != 0);
  return ok();
}

DWORD BASS_GetConfig(DWORD option) {
  if (option != BASS_CONFIG_FLOATDSP) {
    setError(BASS_ERROR_ILLTYPE);
    return ~DWORD{0};
  }
  setError(BASS_OK);
  return floatDsp() ? 1 : 0;
}

DWORD BASS_GetVersion() {
  return 0x02040000 | 0x1100;
}
int BASS_ErrorGetCode() {
  return lastError();
}

BOOL BASS_SetVolume(float volume) {
  if (!engineInitialised()) return fail(BASS_ERROR_INIT);
  // The negated range test also refuses NaN.
  if (!(volume >= 0.0f && volume <= 1.0f)) return fail(BASS_ERROR_ILLPARAM);
  outputState().masterVolume.store(volume);
  return ok();
}

float BASS_GetVolume() {
  if (!engineInitialised()) {
    setError(BASS_ERROR_INIT);
    return -1.0f;
  }
  setError(BASS_OK);
  return outputState().masterVolume.load();
}

BOOL BASS_StreamFree(HSTREAM handle) {
  if (!freeChannel(handle)) return fail(BASS_ERROR_HANDLE);
  return ok();
}

BOOL BASS_MusicFree(HMUSIC handle) {
  return BASS_StreamFree(handle);
}
