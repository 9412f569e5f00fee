// The BASS_MIDI_* calls: MIDI streams over our SMF sequencer and FluidSynth, marks,
// events and SoundFonts.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/engine/channels.h"
#include "platform/audio/midi/midi_file.h"
#include "platform/audio/midi/midi_source.h"
#include "platform/audio/midi/soundfonts.h"
#include "platform/audio/quorvel_audio.h"

using quorvel::audio::setError;
using namespace quorvel::audio::midi;

namespace {

// Runs fn on the MIDI stream `h`; false with the error set when h is not one.
template <typename F>
bool withMidi(DWORD h, F&& fn) {
  // The two failures are kept apart: when withSource itself returns false, its result is passed on
  // as it is, while a channel with another kind of source leaves isMidi false and gets
  // BASS_ERROR_HANDLE below.
  bool isMidi = false;
  if (!quorvel::audio::withSource(h, [&](quorvel::audio::Source& s) {
        if (auto* m = dynamic_cast<MidiSource*>(&s)) {
          isMidi = true;
          fn(*m);
        }
      }))
    return false;
  if (!isMidi) {
    setError(BASS_ERROR_HANDLE);
    return false;
  }
  // True means only that fn ran; a caller whose lookup can fail inside fn keeps that result in a
  // captured variable.
  return true;
}

}  // namespace

HSTREAM BASS_MIDI_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                                   DWORD flags, DWORD /*freq: always the mixing rate*/) {
  std::vector<uint8_t> bytes;
  int err = loadMidiBytes(mem, file, offset, length, flags, bytes);
  if (err != BASS_OK) {
    setError(err);
    return 0;
  }
  auto song = std::make_shared<SmfSong>();
  if (!parseSmf(bytes.data(), bytes.size(), *song)) {
    setError(BASS_ERROR_FILEFORM);
    return 0;
  }
  // The source takes its own copy of the default font list, so a later BASS_MIDI_StreamSetFonts
  // with handle 0 does not change this stream's list.
  auto src = std::make_unique<MidiSource>(std::move(song), flags, defaultFonts());
  return quorvel::audio::createChannel(
      std::move(src),
      flags & (BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_AUTOFREE | BASS_SAMPLE_LOOP));
}

BOOL BASS_MIDI_StreamGetMark(HSTREAM handle, DWORD type, DWORD index, BASS_MIDI_MARK* mark) {
  // The low 16 bits pick the mark list and BASS_MIDI_MARK_TICK is tested separately; the range
  // check must come before kind indexes marks[].
  const DWORD kind = type & 0xFFFF;
  if (kind > BASS_MIDI_MARK_TEXT) {
    setError(BASS_ERROR_ILLTYPE);
    return 0;
  }
  if (!mark) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  bool found = false;
  if (!withMidi(handle, [&](MidiSource& m) {
        const auto& marks = m.song().marks[kind];
        // The index counts through the marks of all tracks. One past the end leaves found false,
        // which becomes BASS_ERROR_ILLPARAM.
        if (index >= marks.size()) return;
        found = true;
        markRecord(marks[index], type & BASS_MIDI_MARK_TICK, m.bytesPerFrame(), *mark);
      }))
    return 0;
  if (!found) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  setError(BASS_OK);
  return 1;
}

// A negative track takes every track, and null marks only counts, so a caller can size its array
// first; no capacity is passed. Matches are packed: with marks on tracks 1, 2, 1 and track 1,
// entries 0 and 1 are filled and 2 is returned. Failure is DWORD(-1), since 0 is a valid count.
DWORD BASS_MIDI_StreamGetMarks(HSTREAM handle, int track, DWORD type, BASS_MIDI_MARK* marks) {
  const DWORD kind = type & 0xFFFF;
  if (kind > BASS_MIDI_MARK_TEXT) {
    setError(BASS_ERROR_ILLTYPE);
    return DWORD(-1);
  }
  DWORD count = 0;
  if (!withMidi(handle, [&](MidiSource& m) {
        for (const Mark& mk : m.song().marks[kind]) {
          if (track >= 0 && mk.track != DWORD(track)) continue;
          if (marks) markRecord(mk, type & BASS_MIDI_MARK_TICK, m.bytesPerFrame(), marks[count]);
          ++count;
        }
      }))
    return DWORD(-1);
  setError(BASS_OK);
  return count;
}

BOOL BASS_MIDI_StreamEvent(HSTREAM handle, DWORD chan, DWORD event, DWORD param) {
  // Never waits for a block being rendered: the event then goes in before the next one.
  quorvel::audio::SourceChange ch;
  ch.chan = int(chan);
  ch.what = event;
  ch.param = param;
  const int err = quorvel::audio::changeSource(handle, ch);
  setError(err);
  return err == BASS_OK;
}

DWORD BASS_MIDI_StreamGetEvent(HSTREAM handle, DWORD chan, DWORD event) {
  DWORD value = 0;
  bool ok = false;
  // A channel too large for int turns negative and is refused by getEvent. After a seek without a
  // synth, this call may first replay earlier events to work out volume or program.
  if (!withMidi(handle, [&](MidiSource& m) { ok = m.getEvent(int(chan), event, &value); }))
    return DWORD(-1);
  setError(ok ? BASS_OK : BASS_ERROR_ILLPARAM);
  return ok ? value : DWORD(-1);
}

BOOL BASS_MIDI_StreamSetFonts(HSTREAM handle, const BASS_MIDI_FONT* fonts, DWORD count) {
  std::vector<FontSlot> slots;
  int err = BASS_OK;
  // The list is resolved before anything is replaced, so a failure leaves the current fonts in
  // place.
  if (!resolveFonts(fonts, count, slots, &err)) {
    setError(err);
    return 0;
  }
  if (handle == 0) {
    setDefaultFonts(std::move(slots));
  } else if (!withMidi(handle, [&](MidiSource& m) { m.setFonts(std::move(slots)); })) {
    return 0;
  }
  setError(BASS_OK);
  return 1;
}

HSOUNDFONT BASS_MIDI_FontInit(const void* file, DWORD flags) {
  if (!file) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  int err = BASS_OK;
  HSOUNDFONT h = fontInit(pathFromApi(file, flags), &err);
  setError(err);
  return h;
}

BOOL BASS_MIDI_FontFree(HSOUNDFONT handle) {
  if (!fontFree(handle)) {
    setError(BASS_ERROR_HANDLE);
    return 0;
  }
  setError(BASS_OK);
  return 1;
}

BOOL BASS_MIDI_FontSetVolume(HSOUNDFONT handle, float volume) {
  auto ref = fontRef(handle);
  if (!ref) {
    setError(BASS_ERROR_HANDLE);
    return 0;
  }
  // Written as a negation so that NaN is refused along with negative values.
  if (!(volume >= 0.0f)) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  // MidiSource::render loads its first font's volume once per call, so a change applies from a
  // following block.
  ref->volume.store(volume);
  setError(BASS_OK);
  return 1;
}

float BASS_MIDI_FontGetVolume(HSOUNDFONT handle) {
  auto ref = fontRef(handle);
  if (!ref) {
    setError(BASS_ERROR_HANDLE);
    return -1.0f;
  }
  setError(BASS_OK);
  return ref->volume.load();
}
