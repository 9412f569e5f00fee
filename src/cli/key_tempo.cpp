/*
 * Checks --key and --tempo against the range of the song's kind and turns them into slider
 * positions, keeping the given numbers beside them. The first refused option sets error and
 * returns at once, leaving the other fields partly filled, so callers must look at error first.
 */
#include "cli/key_tempo.h"

namespace quorvel::cli {

namespace {

// Spaces around the number are allowed, but a fraction such as "3.5" is refused.
std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

const char* kindWords(SongKind kind) {
  switch (kind) {
    case SongKind::Midi:
      return "a MIDI song";
    case SongKind::Package:
      return "a song package";
    default:
      return "an audio song";
  }
}

}  // namespace

SliderValues slidersForOptions(SongKind kind, const std::optional<QString>& key,
                               const std::optional<QString>& tempo) {
  const bool midi = kind == SongKind::Midi;
  SliderValues v;
  // Position 10 is a MIDI song's normal speed, so it has to be set even when --tempo is absent.
  v.tempo = midi ? 10 : 0;
  if (key) {
    const int lo = midi ? -10 : -8, hi = -lo;
    const std::optional<int> n = wholeNumber(*key);
    if (!n || *n < lo || *n > hi) {
      v.error =
          QStringLiteral("--key for %1 is a whole number of semitones from %2 to %3, not '%4'")
              .arg(kindWords(kind))
              .arg(lo)
              .arg(hi)
              .arg(*key);
      return v;
    }
    // The MIDI key slider counts down: its value v sounds -v semitones.
    v.key = midi ? -*n : *n;
    v.semitones = *n;
  }
  if (tempo) {
    const std::optional<int> p = wholeNumber(*tempo);
    if (midi) {
      // SldTempo has 21 steps of 5 %: label -5 x (v - 10).
      if (!p || *p < -50 || *p > 50 || *p % 5 != 0) {
        v.error = QStringLiteral(
                      "--tempo for a MIDI song is one of -50, -45, ... 45, 50 (percent faster), "
                      "not '%1'")
                      .arg(*tempo);
        return v;
      }
      // 25 percent faster gives 10 - 5 = 5; the limits 50 and -50 give 0 and 20. The test for
      // multiples of 5 keeps the division exact.
      v.tempo = 10 - *p / 5;
      v.percent = *p;
    } else {
      if (!p || *p < -30 || *p > 30) {
        v.error = QStringLiteral("--tempo for %1 is a whole percentage from -30 to 30, not '%2'")
                      .arg(kindWords(kind))
                      .arg(*tempo);
        return v;
      }
      v.tempo = *p;
      v.percent = *p;
    }
  }
  return v;
}

}  // namespace quorvel::cli
