#pragma once
// Where the main window leaves room for a window of its own (the level window, the
// Playlist): its frame, the decoration a top-level window gets, and the song panel below
// LOAD FILE, whose song facts nobody needs while singing, clear of the lyrics, the
// transport and the sliders.
#include <QMargins>
#include <QRect>

class QWidget;

namespace quorvel {

struct Controls;

struct MainWindowRoom {
  QRect frame;          // the main window's frame on screen
  QRect screen;         // the screen's available area
  QMargins decoration;  // a frame's margins around its contents
  QRect spare;          // the song panel below LOAD FILE
};

// False while the main window is not on a screen or its controls are not built.
bool mainWindowRoom(const QWidget* main, const Controls* c, MainWindowRoom& room);

}  // namespace quorvel
