// The song module reaching a window header while its mend is under way.
#include "window/context/controls.h"
