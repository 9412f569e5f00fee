// A window subsystem calling another's class instead of its interface.
#include "window/context/subsystems.h"
#include "window/lyrics/lyrics_display.h"
