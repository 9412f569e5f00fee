// A song-file reader that reaches up into the shell.
#include "model/song_kind.h"
#include "shell/core_app.h"
