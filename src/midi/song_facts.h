#pragma once
// Timing and song facts of a MIDI song, read from the file's raw bytes with plain
// pattern searches for meta events (the track chunks are not walked).
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace quorvel {

struct SongFacts {
  QByteArray FileImage;  // the whole file
  int MidiFormat = 0;
  int MelodyChannel = 0;
  int32_t MidiTempo = 500000;  // microseconds per quarter note, first set-tempo event
  double DivisionQuarter = 0;  // header ticks per quarter ÷ 4
  double MsPerTick = 0;
  bool Smpte = false;                                  // the header gives an SMPTE time division
  QString TitleText;                                   // always 30 characters
  QString ArtistText;                                  // always 20 characters
  QString TempoText;                                   // always 3 characters
  std::optional<std::array<uint8_t, 2>> KeySignature;  // none = "**"
  QString KeyName;
  QString SongFileName;
};

// Facts of one file image. `previous` supplies what carries over from the song before:
// the melody channel (kept for formats other than 0 and 1) and the header timing when
// the header is too short to read.
SongFacts readSongFacts(const QByteArray& image, const SongFacts& previous = {});

// Reads `songPath` and fills the facts. An unreadable file keeps the previous image, so
// the facts are those of the previous song again. `readOk` tells which case happened and
// `error` why: only a regular file up to kMaxTextFileBytes (64 MB) is read.
SongFacts readSongFactsFile(const QString& songPath, const SongFacts& previous = {},
                            bool* readOk = nullptr, QString* error = nullptr);

// The finders, on the file image, each returning its raw field before padding.
QString FINDCOSTR(const QByteArray& image);    // author, 20 characters
QString TEMPO(const QByteArray& image);        // beats per minute, 3 characters
QString cercatitolo(const QByteArray& image);  // title, 30 characters
std::optional<std::array<uint8_t, 2>> key(const QByteArray& image);
QString tonalita(const std::optional<std::array<uint8_t, 2>>& keySignature);

// Bytes cut from the file, decoded (UTF-8 when valid, else Windows-1252), then padded
// with spaces or cut to `width` characters.
QString fixedWidthText(const QByteArray& bytes, int width);

}  // namespace quorvel
