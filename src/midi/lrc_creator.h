#pragma once
// The LRC creator: the lines of a MIDI karaoke song with the times they are sung, written
// as "syncro.lrc" so that a package built from a recording of the song carries its lyrics.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/lyric_encoding.h"

namespace quorvel {

inline constexpr const char* kLrcFileName = "syncro.lrc";

struct LrcLine {
  // Whole seconds at which the line's second syllable is heard (its only syllable when it
  // has one), before the lead shift.
  int16_t LineTime = 0;
  QString Text;  // upper case, without its line-break mark
};

struct LrcLines {
  bool Read = false;  // the song opened as a MIDI stream
  QString Error;      // why it did not
  std::vector<LrcLine> Lines;
  LyricEncoding Encoding;  // what the marks' texts were decoded with
};

// The song's lines from its lyric marks, or from its text marks when it has fewer than six
// lyric marks (none with fewer than 21 of those either). Times go through the file's whole
// tempo map, then are multiplied by `tempoFactor`, the factor applied to every tempo of the
// file while the take was recorded (tempoFactorForSlider of SldTempo): 2/3 plays faster.
// The texts are decoded with `lyrics`.
LrcLines readLrcLines(const QString& songPath, float tempoFactor, const LyricEncoding& lyrics = {});

// The time a line is written with: a second earlier, so it shows before it is sung; times
// below 3 seconds stay.
int lrcLeadShift(int seconds);

// One line as the file holds it: "[mm:ss]TEXT" and CR LF, the time moved by the lead shift,
// in Windows-1252. Lines read with a chosen lyric encoding (`read` other than Standard) are
// written in UTF-8 instead, which keeps their letters and which the player reads back by
// its standard rule. Empty for a line without text.
QByteArray Lrc_format(const LrcLine& line, const LyricEncoding& read = {});

// The whole file: every line through Lrc_format.
QByteArray lrcFileBytes(const std::vector<LrcLine>& lines, const LyricEncoding& read = {});

struct LrcBatchResult {
  LrcLines Song;
  QString Path;        // the file written
  QString WriteError;  // empty when it was written
};

// Writes `folder`/syncro.lrc for the song, replacing what was there: empty when the song
// has no lyrics or cannot be read, so no lines of an earlier song are left behind.
LrcBatchResult Lrc_batch(const QString& songPath, const QString& folder, float tempoFactor,
                         const LyricEncoding& lyrics = {});

}  // namespace quorvel
