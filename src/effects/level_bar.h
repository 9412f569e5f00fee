#pragma once
// The level window's bar: the left channel's peak as a box rising from the bottom of the
// picture, reaching the top at a level of 30000.
#include <QColor>
#include <QImage>

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

inline constexpr int kLevelFullScale = 30000;

// Where the top edge of the bar lies for the left-channel level `left` (0 to 32768) in a
// picture `height` pixels high; negative once the bar passes the top.
double levelBarTop(int left, int height);

// Clears `picture` to `background` and, unless `level` is the library's error value (-1),
// draws the bar of its low 16 bits: a box from the bottom left corner up to the level,
// outlined in `outline` and filled with `fill`.
void drawLevelBar(QImage& picture, DWORD level, const QColor& background, const QColor& outline,
                  const QColor& fill);

}  // namespace quorvel
