#pragma once

// libc++'s Apple branch includes this header for the locale-taking functions
// Darwin has beside the POSIX ones; glibc keeps locale_t in <locale.h>.
#include <locale.h>
#include <stddef.h>

extern "C" {
int sscanf_l(const char* str, locale_t loc, const char* format, ...);
int snprintf_l(char* str, size_t size, locale_t loc, const char* format, ...);
int asprintf_l(char** ret, locale_t loc, const char* format, ...);
}
