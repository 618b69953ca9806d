#error "Darwin has no <sys/vfs.h>: use statfs from <sys/mount.h>."
