#error "Darwin has no <sys/statfs.h>: use statfs from <sys/mount.h>."
