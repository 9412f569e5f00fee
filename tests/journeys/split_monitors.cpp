#include "split_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace quorvel::testing {

bool splitIntoMonitors(const std::string& layout, std::string* why) {
  struct Box {
    int w, h, x, y;
  };
  std::vector<Box> boxes;
  std::stringstream in(layout);
  for (std::string item; std::getline(in, item, ',');) {
    Box b{};
    if (std::sscanf(item.c_str(), "%dx%d+%d+%d", &b.w, &b.h, &b.x, &b.y) != 4) {
      *why = "not a monitor: " + item;
      return false;
    }
    boxes.push_back(b);
  }
  // Kept open for the life of the test: the server forgets the monitors when it resets
  // after its last client.
  static Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *why = "no X display";
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
      major * 100 + minor < 105) {
    *why = "the X server has no RandR 1.5 monitors";
    return false;
  }
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* res = XRRGetScreenResources(display, root);
  if (!res || res->noutput < 1) {
    *why = "the X server has no output";
    return false;
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    // The first monitor takes the server's output, which otherwise stands for the whole
    // screen as a monitor of its own.
    XRRMonitorInfo* m = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
    const std::string name = "TEST-" + std::to_string(i + 1);
    m->name = XInternAtom(display, name.c_str(), False);
    m->primary = i == 0;
    m->x = boxes[i].x;
    m->y = boxes[i].y;
    m->width = boxes[i].w;
    m->height = boxes[i].h;
    m->mwidth = boxes[i].w * 254 / 960;  // 96 dots an inch
    m->mheight = boxes[i].h * 254 / 960;
    if (i == 0) m->outputs[0] = res->outputs[0];
    XRRSetMonitor(display, root, m);
    XRRFreeMonitors(m);
  }
  XRRFreeScreenResources(res);
  XSync(display, False);
  return true;
}

}  // namespace quorvel::testing
