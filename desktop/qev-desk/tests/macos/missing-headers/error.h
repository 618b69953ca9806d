#error "Darwin has no <error.h>: print with fprintf to stderr, or use err and warn from <err.h>."
