#error "Darwin has no <sys/auxv.h>: use sysctl."
