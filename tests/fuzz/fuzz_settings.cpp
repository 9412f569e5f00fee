// Song settings readers: any bytes are read without a fault of the program, and whatever
// a reader took is written back in a form that reads back whole to the same values.
#include <cstdint>
#include <cstdlib>

#include "settings/settings_file.h"

namespace {

using namespace quorvel::settings;

void same(const std::optional<int>& first, const std::optional<int>& again) {
  if (first && first != again) std::abort();
}
void same(const std::optional<bool>& first, const std::optional<bool>& again) {
  if (first && first != again) std::abort();
}
void same(const Bands& first, const Bands& again) {
  for (size_t i = 0; i < first.size(); ++i) same(first[i], again[i]);
}
void whole(const QString& fault) {
  if (!fault.isEmpty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const MidiSettings m = readMidi(bytes);
  const MidiSettings m2 = readMidi(writeMidi(m));
  whole(m2.fault);
  // A path that itself begins with a byte-order mark loses it, as an editor's mark would.
  if (m.soundFontPath && !m.soundFontPath->startsWith(QChar(0xFEFF)) &&
      *m.soundFontPath != m2.soundFontPath)
    std::abort();
  same(m.tempo, m2.tempo);
  same(m.key, m2.key);
  same(m.volume, m2.volume);
  same(m.eq, m2.eq);
  same(m.melodyVolume, m2.melodyVolume);

  const AudioSettings a = readAudio(bytes);
  const AudioSettings a2 = readAudio(writeAudio(a));
  whole(a2.fault);
  same(a.eqOn, a2.eqOn);
  same(a.vocalRemover, a2.vocalRemover);
  same(a.tempo, a2.tempo);
  same(a.key, a2.key);
  same(a.volume, a2.volume);
  same(a.eq, a2.eq);

  const int tracks = int(size % 4);
  const PackageSettings p = readPackage(bytes, tracks);
  if (int(p.tracks.size()) != tracks) std::abort();
  const PackageSettings p2 = readPackage(writePackage(p), tracks);
  whole(p2.fault);
  same(p.eqOn, p2.eqOn);
  same(p.tempo, p2.tempo);
  same(p.key, p2.key);
  same(p.master, p2.master);
  same(p.eq, p2.eq);
  for (size_t i = 0; i < p.tracks.size(); ++i) {
    same(p.tracks[i].volume, p2.tracks[i].volume);
    same(p.tracks[i].on, p2.tracks[i].on);
  }
  for (auto [x, y] : {std::pair{p.countIn, p2.countIn},
                      {p.compressorOn, p2.compressorOn},
                      {p.compressorGain, p2.compressorGain},
                      {p.volume, p2.volume},
                      {p.reverbOn, p2.reverbOn},
                      {p.reverbLevel, p2.reverbLevel}})
    same(x, y);
  return 0;
}
