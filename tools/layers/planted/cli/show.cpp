// The command line showing a window's controls.
#include "window/context/controls.h"
#include "song/song_streams.h"
