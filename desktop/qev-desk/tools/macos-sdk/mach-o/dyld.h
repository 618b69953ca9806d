#pragma once

#include <stdint.h>

extern "C" {
// Copies the path the executable was started with into buf; -1 and the
// needed size in *bufsize when buf is too small.
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
}
