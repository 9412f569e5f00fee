// A window subsystem on the window's ground, the widget kit and the levels below.
#include <QWidget>
#include "midi/song_facts.h"
#include "platform/ui/button.h"
#include "window/context/subsystems.h"
