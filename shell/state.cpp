#include "shell/state.h"

constinit SHELL_GLOBAL_STATE ShellState;
