#error "Darwin has no <sys/sysinfo.h>: use sysctl (hw.memsize, hw.logicalcpu)."
