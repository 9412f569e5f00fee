/*
 * Chooses the Playlist window's rectangle by comparing the free room on both sides of the main
 * window.
 */
#include "window/playlist/playlist_place.h"

#include <algorithm>

namespace quorvel::playlist {

QRect playlistWindowPlace(const QRect& screen, const QRect& mainFrame, QSize wanted, QSize least,
                          const QRect& spare) {
  constexpr int kGap = 8;
  // Example: screen 0 to 1919, main frame 100 to 899. Right is 1919 - 899 - 8 = 1012, left 92, so
  // x is 908.
  const int right = screen.right() - mainFrame.right() - kGap;
  const int left = mainFrame.left() - screen.left() - kGap;
  const int room = std::max(right, left);
  if (room >= least.width()) {
    const int width = std::min(wanted.width(), room);
    const int height = std::min(std::max(mainFrame.height(), least.height()), screen.height());
    const int top = std::clamp(mainFrame.top(), screen.top(), screen.bottom() + 1 - height);
    const int x = right >= left ? mainFrame.right() + 1 + kGap : mainFrame.left() - kGap - width;
    return {x, top, width, height};
  }
  return spare;
}

}  // namespace quorvel::playlist
