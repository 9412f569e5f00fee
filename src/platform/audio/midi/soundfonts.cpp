/*
 * Loads each SoundFont into a holder synth that keeps the samples, and hands out handles that map
 * to a shared font plus a volume of its own. fontInit first looks for a font still alive under the
 * same path and calls LoadedFont::load only when there is none. resolveFonts turns handles into
 * slots that hold references, and addProxy gives a synth a thin font that forwards preset lookups
 * to the holder's. The tables are shared by all callers under one mutex, which is not held while a
 * file loads.
 */
#include "platform/audio/midi/soundfonts.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace quorvel::audio::midi {
namespace {

// Guards the two maps, the default list and the handle counter below.
std::mutex g_mutex;
std::map<HSOUNDFONT, std::shared_ptr<FontRef>> g_handles;
// Weak, so the cache never keeps a font loaded: once the last FontRef goes, lock() gives null and
// the next fontInit reads the file again.
std::map<std::string, std::weak_ptr<LoadedFont>> g_loaded;  // by canonical path
std::vector<FontSlot> g_defaults;
HSOUNDFONT g_nextHandle = 0x5F000001;

const char* proxyName(fluid_sfont_t* sf) {
  auto* f = static_cast<LoadedFont*>(fluid_sfont_get_data(sf));
  return f->path().c_str();
}
// The preset returned belongs to the holder's font, so its samples are shared, not copied.
fluid_preset_t* proxyPreset(fluid_sfont_t* sf, int bank, int prog) {
  auto* f = static_cast<LoadedFont*>(fluid_sfont_get_data(sf));
  return fluid_sfont_get_preset(f->sfont(), bank, prog);
}
// Preset iteration is only for listing; the shared font's iterator is not ours to move.
void proxyIterStart(fluid_sfont_t*) {}
fluid_preset_t* proxyIterNext(fluid_sfont_t*) {
  return nullptr;
}
// Deletes only the proxy shell; the LoadedFont behind it is untouched. Returning 0 tells the synth
// the font is gone.
int proxyFree(fluid_sfont_t* sf) {
  delete_fluid_sfont(sf);
  return 0;
}

void silentLog(int, const char*, void*) {}

// FluidSynth prepares a SoundFont's samples in an OpenMP parallel region; the runtime's idle
// workers then spin for their whole wait time, costing several times the load's own CPU, and
// one thread loads as fast. The team size is the calling thread's own setting, so each load
// sets it. Looked up at run time: a FluidSynth built without OpenMP brings no runtime.
void loadWithoutWorkerThreads() {
  using SetNumThreads = void (*)(int);
  static const auto set =
      reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(1);
}

}  // namespace

void quietFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, silentLog, nullptr);
  });
}

std::shared_ptr<LoadedFont> LoadedFont::load(const std::string& path, int* error) {
  quietFluidLog();
  std::error_code ec;
  // Checked first because fopen can succeed on a directory; the error_code overload reports
  // failure without throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  // Only SoundFonts (SF2, SF3: RIFF "sfbk") reach FluidSynth's loaders.
  char head[12] = {};
  if (std::FILE* fp = std::fopen(path.c_str(), "rb")) {
    size_t n = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);
    if (n != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
      *error = BASS_ERROR_FILEFORM;
      return nullptr;
    }
  } else {
    *error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  std::shared_ptr<LoadedFont> f(new LoadedFont);
  f->path_ = path;
  f->settings_ = new_fluid_settings();
  if (!f->settings_) {
    *error = BASS_ERROR_MEM;
    return nullptr;
  }
  // Set before the synth is created, which reads its settings then.
  fluid_settings_setint(f->settings_, "synth.lock-memory", 0);
  fluid_settings_setint(f->settings_, "synth.threadsafe-api", 0);
  f->holder_ = new_fluid_synth(f->settings_);
  if (!f->holder_) {
    *error = BASS_ERROR_MEM;
    return nullptr;
  }
  loadWithoutWorkerThreads();
  int id = fluid_synth_sfload(f->holder_, path.c_str(), 0);
  if (id == FLUID_FAILED) {
    *error = BASS_ERROR_FILEFORM;
    return nullptr;
  }
  f->sfont_ = fluid_synth_get_sfont_by_id(f->holder_, id);
  return f;
}

// The synth goes before the settings it was built from, and takes its SoundFont with it. Either
// may be null when load gave up early.
LoadedFont::~LoadedFont() {
  if (holder_) delete_fluid_synth(holder_);
  if (settings_) delete_fluid_settings(settings_);
}

fluid_sfont_t* addProxy(fluid_synth_t* synth, const std::shared_ptr<LoadedFont>& font) {
  fluid_sfont_t* sf =
      new_fluid_sfont(proxyName, proxyPreset, proxyIterStart, proxyIterNext, proxyFree);
  if (!sf) return nullptr;
  // A raw pointer: the proxy does not own the font, so the caller must keep it alive as long as
  // the synth.
  fluid_sfont_set_data(sf, font.get());
  if (fluid_synth_add_sfont(synth, sf) == FLUID_FAILED) {
    // The synth did not take the proxy, so it is freed here.
    delete_fluid_sfont(sf);
    return nullptr;
  }
  return sf;
}

HSOUNDFONT fontInit(const std::string& path, int* error) {
  std::error_code ec;
  // Different spellings of one path share a key: "a/../b.sf2" and "b.sf2" load once when a exists.
  std::string key = std::filesystem::weakly_canonical(path, ec).string();
  if (ec) key = path;
  std::shared_ptr<LoadedFont> font;
  {
    std::lock_guard lk(g_mutex);
    auto it = g_loaded.find(key);
    if (it != g_loaded.end()) font = it->second.lock();
  }
  if (!font) {
    font = LoadedFont::load(path, error);
    if (!font) return 0;
  }
  auto ref = std::make_shared<FontRef>();
  ref->font = font;
  std::lock_guard lk(g_mutex);
  g_loaded[key] = font;
  // Each call gets a new handle and FontRef, even for a font already loaded, so volumes stay
  // separate and each handle is freed by itself.
  HSOUNDFONT h = g_nextHandle++;
  g_handles[h] = ref;
  *error = BASS_OK;
  return h;
}

bool fontFree(HSOUNDFONT h) {
  // Declared before the lock guard, so destroyed after it: a last reference tears down the synth
  // with the mutex free.
  std::shared_ptr<FontRef> ref;  // released outside the lock
  std::lock_guard lk(g_mutex);
  auto it = g_handles.find(h);
  if (it == g_handles.end()) return false;
  ref = std::move(it->second);
  g_handles.erase(it);
  return true;
}

std::shared_ptr<FontRef> fontRef(HSOUNDFONT h) {
  std::lock_guard lk(g_mutex);
  auto it = g_handles.find(h);
  return it == g_handles.end() ? nullptr : it->second;
}

// An empty list succeeds, even with null fonts. On an unknown handle, out keeps the slots resolved
// before it.
bool resolveFonts(const BASS_MIDI_FONT* fonts, DWORD count, std::vector<FontSlot>& out,
                  int* error) {
  out.clear();
  if (count && !fonts) {
    *error = BASS_ERROR_ILLPARAM;
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    auto ref = fontRef(fonts[i].font);
    if (!ref) {
      *error = BASS_ERROR_HANDLE;
      return false;
    }
    out.push_back(FontSlot{ref, fonts[i].preset, fonts[i].bank});
  }
  *error = BASS_OK;
  return true;
}

void setDefaultFonts(std::vector<FontSlot> fonts) {
  std::lock_guard lk(g_mutex);
  // The old list leaves in the parameter, which is destroyed after the lock is released.
  g_defaults.swap(fonts);
}

std::vector<FontSlot> defaultFonts() {
  std::lock_guard lk(g_mutex);
  return g_defaults;
}

}  // namespace quorvel::audio::midi
