/*
 * Finds the timing, title, author and key of a MIDI song by searching its raw bytes, where the
 * first match of a pattern counts. readSongFactsFile loads the image and hands it to
 * readSongFacts, which reads the header at fixed offsets and then runs the finders. Reads are
 * checked against the end of the image, so a short file gives shorter text or no value. Header
 * values that cannot be read stay as they were for the previous song.
 */
#include "midi/song_facts.h"

#include <cmath>

#include "common/input_file.h"
#include "common/text_codec.h"

namespace quorvel {
namespace {

// 0-based offset of the first occurrence of `pattern`, or -1.
qsizetype find(const QByteArray& image, std::initializer_list<uint8_t> pattern) {
  // Built byte by byte because some patterns contain zero bytes, at which a C string would end.
  QByteArray needle;
  for (uint8_t b : pattern) needle.append(static_cast<char>(b));
  return image.indexOf(needle);
}

// The bytes a 1-based Mid$(image, start, count) would give: fewer where the file ends.
QByteArray mid(const QByteArray& image, qsizetype start, qsizetype count) {
  // `start` itself is 0-based. A count of -1 would mean "to the end" to QByteArray::mid, so counts
  // below 1 are stopped here.
  if (start < 0 || start >= image.size() || count <= 0) return {};
  return image.mid(start, count);
}

std::optional<uint8_t> byteAt(const QByteArray& image, qsizetype i) {
  if (i < 0 || i >= image.size()) return std::nullopt;
  return static_cast<uint8_t>(image[i]);
}

// All or nothing: one missing byte voids the number. The bytes 07 A1 20 give 500000.
std::optional<uint32_t> bigEndian(const QByteArray& image, qsizetype at, int count) {
  uint32_t v = 0;
  for (int k = 0; k < count; ++k) {
    auto b = byteAt(image, at + k);
    if (!b) return std::nullopt;
    v = (v << 8) | *b;
  }
  return v;
}

// The first set-tempo event's microseconds per quarter, when it is there and usable.
std::optional<uint32_t> firstTempo(const QByteArray& image) {
  const qsizetype p = find(image, {0xFF, 0x51});
  if (p < 0) return std::nullopt;
  // Skips the two matched bytes and the length byte. Zero is refused because TEMPO divides by the
  // result.
  auto t = bigEndian(image, p + 3, 3);
  if (!t || *t == 0) return std::nullopt;
  return t;
}

}  // namespace

QString fixedWidthText(const QByteArray& bytes, int width) {
  QString s = decodeFileText(bytes);
  if (s.size() > width) s.truncate(width);
  return s.leftJustified(width, u' ');
}

QString FINDCOSTR(const QByteArray& image) {
  // Offsets below are those of the 1-based positions in the rules, shifted together.
  if (qsizetype p = find(image, {0xFF, 0x02}); p >= 0)
    return fixedWidthText(mid(image, p + 11, 20), 20);
  // An upper-case "(C)" anywhere wins over an earlier "(c)".
  qsizetype p = image.indexOf("(C)");
  if (p < 0) p = image.indexOf("(c)");
  if (p >= 0) return fixedWidthText(mid(image, p + 3, 10), 20);
  if (qsizetype q = find(image, {0x12, 0x40, 0x01, 0x00}); q >= 0)
    return fixedWidthText(mid(image, q + 5, 10), 20);
  return fixedWidthText({}, 20);
}

QString TEMPO(const QByteArray& image) {
  uint32_t t = 500000;
  if (auto ft = firstTempo(image)) t = *ft;
  const double exact = 60000000.0 / double(t);
  double beats = std::floor(exact + 0.5);
  // 960000 µs is 62.5 beats, which floor(63.0) makes 63; being odd, it drops to 62. 320000 µs is
  // 187.5 and stays at 188.
  if (beats - exact == 0.5 && std::fmod(beats, 2.0) != 0) beats -= 1;  // halves to even
  return fixedWidthText(QByteArray::number(qlonglong(beats)), 3);
}

std::optional<std::array<uint8_t, 2>> key(const QByteArray& image) {
  const qsizetype p = find(image, {0xFF, 0x59, 0x02});
  if (p < 0) return std::nullopt;
  auto s = byteAt(image, p + 3);
  auto m = byteAt(image, p + 4);
  if (!s || !m) return std::nullopt;  // cut off by the end of the file
  // The first byte is signed in the file but kept raw, so two flats (-2) arrive as 254.
  return std::array<uint8_t, 2>{*s, *m};
}

// A missing count byte lets the search go on to the next pattern, but a count of 0 ends it with 30
// spaces.
QString cercatitolo(const QByteArray& image) {
  auto counted = [&](qsizetype p) -> std::optional<QString> {
    auto n = byteAt(image, p + 2);
    if (!n) return std::nullopt;
    return fixedWidthText(mid(image, p + 3, *n), 30);
  };
  if (qsizetype p = find(image, {0xFF, 0x03}); p >= 0)
    if (auto t = counted(p)) return *t;
  if (qsizetype p = find(image, {0x00, 0x20, 0x24, 0x00, 0x04}); p >= 0)
    return fixedWidthText(mid(image, p + 5, 15), 30);
  if (qsizetype p = find(image, {0xFF, 0x01}); p >= 0)
    if (auto t = counted(p)) return *t;
  return fixedWidthText({}, 30);
}

QString tonalita(const std::optional<std::array<uint8_t, 2>>& ks) {
  if (!ks) return {};
  static const char* const kMajor[] = {"Fa#", "Reb", "Lab", "Mib", "Sib", "Fa",
                                       "Do",  "Sol", "Re",  "La",  "Mi",  "Si"};
  static const char* const kMinor[] = {"Mibm", "Sibm", "Fam", "Dom",  "Solm", "Rem",
                                       "Lam",  "Mim",  "Sim", "Fa#m", "Rebm", "Labm"};
  // Raw 250 to 255 become -6 to -1. Three flats, 253, become -3 and index 3: "Mib" in major, "Dom"
  // in minor. Seven flats or more than five sharps give an empty name.
  const int s = (*ks)[0] >= 250 ? (*ks)[0] - 256 : (*ks)[0];  // -6 .. 5 are named
  const int m = (*ks)[1];
  if (s < -6 || s > 5 || m > 1) return {};
  return QString::fromLatin1((m == 0 ? kMajor : kMinor)[s + 6]);
}

SongFacts readSongFacts(const QByteArray& image, const SongFacts& previous) {
  SongFacts f;
  f.FileImage = image;
  f.MelodyChannel = previous.MelodyChannel;
  f.MidiFormat = previous.MidiFormat;
  f.DivisionQuarter = previous.DivisionQuarter;
  f.MsPerTick = previous.MsPerTick;

  // The format follows the four-byte chunk tag and four-byte length; the division sits at 12,
  // after the track count.
  if (auto fmt = bigEndian(image, 8, 2)) f.MidiFormat = int(*fmt);
  if (f.MidiFormat == 1) f.MelodyChannel = 0;
  if (f.MidiFormat == 0) f.MelodyChannel = 3;

  f.MidiTempo = int32_t(firstTempo(image).value_or(500000));
  if (auto division = bigEndian(image, 12, 2)) {
    f.DivisionQuarter = double(*division) / 4.0;
    if (*division & 0x8000) {
      // SMPTE: frames per second (negated in the high byte) × ticks per frame.
      f.Smpte = true;
      // The cast restores the sign: E7 28 hex is -25, so 25 frames of 40 ticks, or 1 ms per tick.
      const int frames = -int(int8_t(*division >> 8));
      const int ticksPerFrame = int(*division & 0xFF);
      const double fps = frames == 29 ? 29.97 : double(frames);
      if (ticksPerFrame > 0) f.MsPerTick = 1000.0 / (fps * ticksPerFrame);
    } else if (*division != 0) {
      // With 480 ticks and 500000 µs per quarter, DivisionQuarter is 120 and the result 1.0417 ms.
      // MidiTempo must be set before this.
      f.MsPerTick = double(f.MidiTempo) / f.DivisionQuarter / 4000.0;
    }
  }

  f.ArtistText = FINDCOSTR(image);
  f.TempoText = TEMPO(image);
  f.KeySignature = key(image);
  f.TitleText = cercatitolo(image);
  f.KeyName = tonalita(f.KeySignature);
  return f;
}

SongFacts readSongFactsFile(const QString& songPath, const SongFacts& previous, bool* readOk,
                            QString* error) {
  const std::optional<QByteArray> image = readRegularFile(songPath, kMaxTextFileBytes, error);
  if (readOk) *readOk = image.has_value();
  SongFacts f = readSongFacts(image ? *image : previous.FileImage, previous);
  // Names the requested file even when the facts come from the previous image, so callers need
  // `readOk` to tell the cases apart.
  f.SongFileName = songPath;
  return f;
}

}  // namespace quorvel
