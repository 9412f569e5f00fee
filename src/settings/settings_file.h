#pragma once
// A song's settings file in SONGCUSTOM ("<song file name>.txt"): one value per line, CR LF,
// in the layout of the song's kind. Numbers are written as the classic line printer wrote
// them (a space before a number that is not negative, one after), flags as "True"/"False",
// so files written by older versions of the player and by this one read alike.
//
// Readers take the lines in order. They skip spaces around numbers, read "True" as -1 and
// "False" as 0 where a number is expected, and an empty line as 0. They stop at the first
// line that is missing or holds something else than its layout says: every value before it
// is there, every value from it on is absent, and `fault` says where and why.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace quorvel::settings {

// A settings file is a few hundred bytes; a larger one is not ours.
inline constexpr qint64 kMaxSettingsBytes = 64 * 1024;

inline constexpr int kBands = 7;
using Bands = std::array<std::optional<int>, kBands>;

// " 5 \r\n", "-3 \r\n".
QByteArray numberLine(int value);
// "True\r\n" / "False\r\n".
QByteArray flagLine(bool on);

// MIDI songs, 18 lines.
struct MidiSettings {
  std::optional<QString> soundFontPath;  // 1
  // 2-4: 0
  std::optional<int> tempo;         // 5: SldTempo
  std::optional<int> key;           // 6: Vscroll1 (written again on 16-18)
  std::optional<int> volume;        // 7: 10 - Sldvol, the SoundFont volume x 10
  Bands eq;                         // 8-14: SldEq(0..6)
  std::optional<int> melodyVolume;  // 15: 127 melody on, 0 off
  QString fault;
};

// Audio songs, 18 lines.
struct AudioSettings {
  std::optional<bool> eqOn;         // 1 (not applied)
  std::optional<int> vocalRemover;  // 2: Chkrem, 1 ticked
  // 3-4: 0
  std::optional<int> tempo;   // 5: SldMp3(1)
  std::optional<int> key;     // 6: SldMp3(0)
  std::optional<int> volume;  // 7: SldVolume
  // 8: 0
  Bands eq;  // 9-15: SldEq(0..6)
  // 16-18: 0
  QString fault;
};

struct TrackSettings {
  std::optional<int> volume;  // Slider2(i)
  std::optional<int> on;      // Check1(i): 1 on, 0 muted
};

// Packages, 21 + 2 x tracks lines.
struct PackageSettings {
  // 1-3: 0
  std::optional<bool> eqOn;           // 4
  std::optional<int> tempo;           // 5: Hstempo
  std::optional<int> key;             // 6: HscrollTempo
  std::optional<int> master;          // 7: Slider1
  Bands eq;                           // 8-14: SldEq(0..6)
  std::vector<TrackSettings> tracks;  // two lines each
  std::optional<int> countIn;         // written as 0
  std::optional<int> compressorOn;    // Chkphaser, 1 ticked
  std::optional<int> compressorGain;  // Sldphaser(1)
  std::optional<int> volume;          // SldVolume
  std::optional<int> reverbOn;        // ChkRev, 1 ticked (written again on the last line)
  std::optional<int> reverbLevel;     // Sldrev
  QString fault;
};

// The file's bytes. Absent values are written as 0 (an empty SoundFont path, "False").
// The SoundFont path is written as the bytes the file system knows it by.
QByteArray writeMidi(const MidiSettings& m);
QByteArray writeAudio(const AudioSettings& a);
QByteArray writePackage(const PackageSettings& p);

// The song's lyric encoding, when it is not Standard: one line "LyricEncoding=NAME" after
// the layout, which readers of the layout alone never reach. A Standard song's file is
// written without it, as before.
QByteArray lyricEncodingLine(const QString& name);
// The name on such a line anywhere after the first line; nullopt without one.
std::optional<QString> readLyricEncoding(const QByteArray& data);

MidiSettings readMidi(const QByteArray& data);
AudioSettings readAudio(const QByteArray& data);
// The track lines are read for `trackCount` tracks, the package's tracks now: a file
// written for more tracks than that reads its further track lines as the later fields.
PackageSettings readPackage(const QByteArray& data, int trackCount);

}  // namespace quorvel::settings
