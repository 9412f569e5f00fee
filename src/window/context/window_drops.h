#pragma once
// What the program does with files dragged onto the main window.
#include <QStringList>

namespace quorvel {

class WindowDrops {
 public:
  virtual ~WindowDrops() = default;
  // Whether files dropped now would be taken; a drag over the window says so before the drop.
  virtual bool takesDrops() = 0;
  // Local files dropped on the window, in the order the drag carried them. Comes after the
  // drop has been answered, so what it opens does not hold up the program dragged from.
  virtual void filesDropped(const QStringList& paths) = 0;
};

}  // namespace quorvel
