#pragma once
// Where the Playlist window goes: beside the main window when the screen has room, else
// over the one part of the main window it may cover.
#include <QRect>
#include <QSize>

namespace quorvel::playlist {

// The frame of the Playlist window: beside `mainFrame` on the side of `screen` with more
// room, `wanted` wide or as wide as that room when it holds `least`, as high as the main
// window; without such room, `spare` (the part of the main window it may cover) filled.
QRect playlistWindowPlace(const QRect& screen, const QRect& mainFrame, QSize wanted, QSize least,
                          const QRect& spare);

}  // namespace quorvel::playlist
