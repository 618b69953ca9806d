#pragma once

#include_next <sys/socket.h>

// Darwin's socket option that keeps a write to a closed peer from raising
// SIGPIPE; Linux has a send flag for it instead.
#define SO_NOSIGPIPE 0x1022
