// A song-file loop on another of its own level.
#include "package/package_reader.h"
