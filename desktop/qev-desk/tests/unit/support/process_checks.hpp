#pragma once

#include <sys/types.h>

namespace qev::testing {

// Alive and not a zombie, whoever its parent is.
bool running(pid_t pid);

// This process has no child left, running or unreaped.
bool no_children_left();

}  // namespace qev::testing
