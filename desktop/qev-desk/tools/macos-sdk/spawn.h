#pragma once

#include_next <spawn.h>

extern "C" {
// Darwin's spawn flag: the child keeps only the descriptors the file actions
// name (opened, duplicated or inherited); every other one is closed.
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000

// Darwin's own spawn action (macOS 10.15): the child starts in `path`.
int posix_spawn_file_actions_addchdir_np(posix_spawn_file_actions_t* file_actions,
                                         const char* path);

// Names a descriptor the child keeps under POSIX_SPAWN_CLOEXEC_DEFAULT.
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* file_actions, int filedes);
}
