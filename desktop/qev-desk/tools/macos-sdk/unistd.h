#pragma once

#include_next <unistd.h>

// Darwin's confstr name for the per-user temporary folder.
#define _CS_DARWIN_USER_TEMP_DIR 65537
