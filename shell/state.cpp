// The Shell's one global record.
#include "shell/state.h"

constinit SHELL_GLOBAL_STATE ShellState;
