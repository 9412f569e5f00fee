// The shell wires every window subsystem together.
#include "window/lyrics/lyrics_display.h"
#include "window/midi/midi_transport.h"
