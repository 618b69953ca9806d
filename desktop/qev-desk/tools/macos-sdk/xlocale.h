#pragma once

// libc++'s Apple branch includes this header for the locale-taking functions
// Darwin has beside the POSIX ones; glibc keeps locale_t in <locale.h>, and
// declares its own strto*_l only as GNU extensions.
#include <locale.h>
#include <stddef.h>

extern "C" {
int sscanf_l(const char* str, locale_t loc, const char* format, ...);
int snprintf_l(char* str, size_t size, locale_t loc, const char* format, ...);
int asprintf_l(char** ret, locale_t loc, const char* format, ...);
long long strtoll_l(const char* str, char** endptr, int base, locale_t loc);
unsigned long long strtoull_l(const char* str, char** endptr, int base, locale_t loc);
float strtof_l(const char* str, char** endptr, locale_t loc);
double strtod_l(const char* str, char** endptr, locale_t loc);
long double strtold_l(const char* str, char** endptr, locale_t loc);
}
