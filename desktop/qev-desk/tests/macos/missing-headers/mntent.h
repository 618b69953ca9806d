#error "Darwin has no <mntent.h>: use getmntinfo from <sys/mount.h>."
