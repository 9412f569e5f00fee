#pragma once
// MP3+G songs made by the tests: CD+G graphics whose screen takes another colour every
// second, with a white tile near its top left corner, beside (or zipped with) an audio file
// from song_files.h. Shared by the pane, command-line and journey tests.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cmath>
#include <string>

#include "cdg_writer.h"

namespace quorvel::testing {

// The colour table: 0 black, then red, green, blue, yellow, cyan, magenta, white.
inline const QColor kCdgColours[8] = {Qt::black,  Qt::red,  Qt::green,   Qt::blue,
                                      Qt::yellow, Qt::cyan, Qt::magenta, Qt::white};
inline constexpr cdg::Colours kCdgTable = {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF};

// The colour that fills the screen during second `k` of the song.
inline int cdgIndexOfSecond(int k) {
  return 1 + k % 6;
}
inline QColor cdgColourOfSecond(int k) {
  return kCdgColours[cdgIndexOfSecond(k)];
}
// Which second's screen `c` is, between `first` and `last`; -1 for none.
inline int cdgSecondOf(const QColor& c, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (cdgColourOfSecond(k) == c) return k;
  return -1;
}

// `seconds` of graphics: at each whole second the screen and border take that second's
// colour and the tile at row 1, column 1 (pixels 6..11 x 12..23) is drawn white.
inline std::string madeCdg(double seconds) {
  cdg::Writer w;
  w.coloursLow(kCdgTable);
  for (int k = 0; k < int(std::ceil(seconds)); ++k) {
    w.padToSeconds(k);
    w.memoryPreset(cdgIndexOfSecond(k)).borderPreset(cdgIndexOfSecond(k));
    w.tile(0, 7, 1, 1, cdg::kFull);
  }
  w.padToSeconds(seconds);
  return w.str();
}

// Where the screen's pixel (x, y) is shown in a pane of `size`, the screen as large as fits
// and centred: the centre of the block it is scaled to.
inline QPoint paneSpotOf(QSize size, int x, int y) {
  const double scale = std::min(size.width() / 300.0, size.height() / 216.0);
  const double left = (size.width() - 300 * scale) / 2, top = (size.height() - 216 * scale) / 2;
  return QPoint(int(left + (x + 0.5) * scale), int(top + (y + 0.5) * scale));
}

}  // namespace quorvel::testing
