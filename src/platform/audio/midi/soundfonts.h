#pragma once
// Loaded SoundFonts. A file is parsed once (into a holder synth) and every stream that
// uses it plays its presets through a light proxy, so many streams share one copy of the
// samples. Handles are reference-counted: a font freed while a stream still uses it stays
// loaded until that stream lets go.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/quorvel_audio.h"

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_sfont_t fluid_sfont_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace quorvel::audio::midi {

// One parsed SoundFont file.
class LoadedFont {
 public:
  static std::shared_ptr<LoadedFont> load(const std::string& path, int* error);
  ~LoadedFont();
  fluid_sfont_t* sfont() const { return sfont_; }
  const std::string& path() const { return path_; }

 private:
  LoadedFont() = default;
  std::string path_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* holder_ = nullptr;
  fluid_sfont_t* sfont_ = nullptr;
};

// What a font handle stands for: a loaded file and its own output volume.
struct FontRef {
  std::shared_ptr<LoadedFont> font;
  std::atomic<float> volume{1.0f};
};

struct FontSlot {
  std::shared_ptr<FontRef> ref;
  int preset = -1;
  int bank = 0;
};

HSOUNDFONT fontInit(const std::string& path, int* error);
bool fontFree(HSOUNDFONT h);
std::shared_ptr<FontRef> fontRef(HSOUNDFONT h);
// Resolves a BASS_MIDI_FONT list; false (error set) when a handle is unknown.
bool resolveFonts(const BASS_MIDI_FONT* fonts, DWORD count, std::vector<FontSlot>& out, int* error);
void setDefaultFonts(std::vector<FontSlot> fonts);
std::vector<FontSlot> defaultFonts();

// Adds a stream-owned proxy of `font` to `synth`; the synth frees the proxy.
fluid_sfont_t* addProxy(fluid_synth_t* synth, const std::shared_ptr<LoadedFont>& font);

// Silences FluidSynth's console logging (once per process).
void quietFluidLog();

}  // namespace quorvel::audio::midi
