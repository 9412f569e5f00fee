// A subsystem file that reaches up into the shell.
#include "context/ground.h"
#include "shell/core_app.h"
